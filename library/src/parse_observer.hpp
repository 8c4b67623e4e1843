// The program parser's report of where things are, for the analysis: the
// parser calls these hooks as it goes, so positions come from the very code
// that decides the errors. Every string_view points into the source text.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "trevalo/instruction.hpp"
#include "trevalo/parse.hpp"

namespace trevalo {

class ParseObserver {
 public:
  virtual ~ParseObserver() = default;
  // Every line, before anything else on it: its number and its text without
  // the line ending.
  virtual void line(std::size_t number, std::string_view text) = 0;
  // A label name (trimmed; may be empty) and whether it is valid. `colon` is
  // the ":" that ends it.
  virtual void label(std::string_view name, std::string_view colon, bool valid) = 0;
  // Operand `operand` of the current instruction line resolved to result
  // `index` (an instruction line index), written as a number or as a label.
  virtual void reference(std::size_t operand, std::size_t index, bool by_label) = 0;
  // Once per error, in the order of the error list: the text it is about.
  virtual void error(std::string_view culprit) = 0;
  // After an instruction line was parsed: its index among instruction lines,
  // its words (name first), the parsed instruction (absent on an error) and
  // the labels that now name it.
  virtual void instruction(std::size_t index, std::span<const std::string_view> words,
                           const std::optional<Instruction>& parsed,
                           std::span<const std::string_view> labels) = 0;
};

// As `parse`, telling `observer` about every line.
[[nodiscard]] std::expected<std::vector<Instruction>, std::vector<ParseError>> parse_observed(
    std::string_view source, std::size_t input_rows, ParseObserver& observer);

}  // namespace trevalo
