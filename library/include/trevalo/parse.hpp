// Parsing of program text: lines, "#" comments and ":" labels (the program
// parser), and the instruction part of one line (the instruction parser).
// Every error of a program is collected, in line order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "trevalo/instruction.hpp"
#include "trevalo/message.hpp"

namespace trevalo {

// Why one program line was rejected.
struct ParseInstructionError {
  enum class Kind : std::uint8_t {
    InvalidLabel,        // text
    UnknownInstruction,  // text = the name
    WrongArgumentCount,  // expected, got, text = the name
    NoSuchResult,        // count, number
    UndefinedLabel,      // text
    InvalidNumber,       // text
    NoSuchInput,         // count, number
  };

  Kind kind;
  std::string text{};
  std::size_t expected = 0;
  std::size_t got = 0;
  std::size_t count = 0;
  std::uint64_t number = 0;

  // The Czech message; the quoted name, label or number is the user's text.
  [[nodiscard]] Message message_parts() const;
  [[nodiscard]] std::string message() const { return message_parts().text(); }
  friend bool operator==(const ParseInstructionError&, const ParseInstructionError&) = default;
};

struct ParseError {
  enum class Kind : std::uint8_t { EmptyProgram, AtLine };

  Kind kind;
  std::size_t line = 0;           // AtLine: 1-based line number
  ParseInstructionError error{};  // AtLine: what went wrong there

  // "program je prázdný" or "na řádku {line}: {message}".
  [[nodiscard]] Message message_parts() const;
  [[nodiscard]] std::string message() const { return message_parts().text(); }
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// Heterogeneous hashing so that label lookups by string_view allocate nothing.
struct LabelHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};
using LabelTable = std::unordered_map<std::string, std::size_t, LabelHash, std::equal_to<>>;

// Parses one instruction part. `earlier` is the number of instruction lines
// above (failed ones included), `input_rows` the number of input rows.
// No words: std::nullopt (not an error).
[[nodiscard]] std::expected<std::optional<Instruction>, ParseInstructionError> parse_inst(
    std::string_view part, const LabelTable& labels, std::size_t earlier, std::size_t input_rows);

// Resolves one reference operand, by number (1-based, below `earlier`) or by label.
[[nodiscard]] std::expected<std::size_t, ParseInstructionError> parse_inst_ref(
    std::string_view word, const LabelTable& labels, std::size_t earlier);

// The instruction list and one report text per instruction.
struct Program {
  std::vector<Instruction> instructions;
  std::vector<std::string> texts;
};

// The instruction list (never empty), or every error (never empty).
[[nodiscard]] std::expected<std::vector<Instruction>, std::vector<ParseError>> parse(
    std::string_view source, std::size_t input_rows);

// As `parse`, also rendering the report texts with the given flags.
[[nodiscard]] std::expected<Program, std::vector<ParseError>> parse_and_format_with_settings(
    std::string_view source, std::size_t input_rows, bool resolve, bool comments);

// As `parse_and_format_with_settings` with both flags off.
[[nodiscard]] std::expected<Program, std::vector<ParseError>> parse_and_format(
    std::string_view source, std::size_t input_rows);

}  // namespace trevalo
