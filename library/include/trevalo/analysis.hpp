// Analysis of a program text for editors and the playground: the parse errors
// with the position of the offending word, the label definitions, every
// reference with what it names, the position of every instruction and operand,
// near misses for unknown names, hover texts, and a run of bounded size that
// shows each instruction's first values and the core order after a sort.
//
// Positions: lines are 1-based, as in the parse errors. A Span is a range of
// BYTES of the line's UTF-8 text (the line without its "\n" or "\r\n"), so
// front ends that count in UTF-16 or code points convert at their edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/bounded_run.hpp"
#include "trevalo/instruction.hpp"
#include "trevalo/instruction_help.hpp"
#include "trevalo/line_syntax.hpp"
#include "trevalo/near_misses.hpp"
#include "trevalo/parse.hpp"

namespace trevalo {

// One error that `parse` reports, where it is.
struct ErrorSite {
  ParseError error{};  // exactly the value `parse` gives, in the same order
  // The line of error.line (0 for EmptyProgram, which has no position).
  // `span` covers: the label (InvalidLabel; the ":" when the name is empty),
  // the instruction name (UnknownInstruction), the whole instruction part from
  // its first to its last word (WrongArgumentCount), the operand (InvalidNumber,
  // NoSuchInput, NoSuchResult, UndefinedLabel).
  std::size_t line = 0;
  Span span{};
  // UnknownInstruction: the closest instruction names; UndefinedLabel: the
  // closest labels defined above the line. Empty when nothing is close, and
  // for every error after the budget of near misses is spent (kNearMissWork).
  std::vector<std::string> suggestions{};
};

// One "name:" of the text, valid or not.
struct LabelDefinition {
  std::string name{};  // trimmed, as written
  std::size_t line = 0;
  Span span{};
  bool valid = true;  // false: the line also has an InvalidLabel error
  // The instruction line (0-based index among instruction lines) it names;
  // none when no instruction follows it.
  std::optional<std::size_t> instruction{};
};

// One operand that names a result of an earlier instruction, or an input row.
struct Reference {
  enum class Target : std::uint8_t { Result, InputRow };

  std::size_t line = 0;
  Span span{};
  std::size_t instruction = 0;  // index of the instruction line it is written on
  std::size_t operand = 0;      // 0-based position among that instruction's operands
  bool by_label = false;        // written as a label name (else as a number)
  Target target = Target::Result;
  // Result: 0-based index of the named instruction line; InputRow: 0-based row.
  std::size_t index = 0;
  // Result: the line of the named instruction (0 for InputRow).
  std::size_t target_line = 0;
  // by_label: position in ProgramAnalysis::labels of the definition it goes through.
  std::optional<std::size_t> label{};
};

// One line that holds an instruction part (whether or not it parsed).
struct InstructionSite {
  std::size_t line = 0;
  Span name{};                   // the instruction name as written
  std::vector<Span> operands{};  // every word after the name, also surplus ones
  // The table entry for the name; nullptr for an unknown name.
  const InstructionSpec* spec = nullptr;
  bool parsed = false;  // false: this line has an error

  // The instruction as written: from its name to the end of its last operand.
  [[nodiscard]] Span written() const noexcept {
    return {.begin = name.begin, .end = operands.empty() ? name.end : operands.back().end};
  }
};

struct ProgramAnalysis {
  std::vector<ErrorSite> errors;  // empty exactly when `parse` succeeds
  std::vector<LabelDefinition> labels;
  std::vector<Reference> references;
  std::vector<InstructionSite> instructions;  // index = instruction line index
  std::vector<Instruction> program;           // what `parse` gives; empty on errors
  // What the near misses cost: bytes of candidates looked at, at most
  // kNearMissWork; past it, later errors get no suggestions.
  std::size_t near_miss_work = 0;
};

// Analyses `source` against `input_rows` input rows, through the same parser
// as `parse` (so the same errors, order and messages). All lists are in text order.
[[nodiscard]] ProgramAnalysis analyze(std::string_view source, std::size_t input_rows);

// The instructions above the first line with an error, as `parse` gives
// them for that beginning of `source`: what can still run while a program
// is being edited. `analysis` is the analysis of `source` against
// `input_rows` rows. Its instructions 0 .. size-1 are the prefix's, so each
// result belongs to analysis.instructions[i]. `stop_line` is the first
// faulty line (0 when the program has no error or no line at all).
struct ProgramPrefix {
  std::vector<Instruction> program;
  std::size_t stop_line = 0;
};
[[nodiscard]] ProgramPrefix program_above_first_error(std::string_view source,
                                                      const ProgramAnalysis& analysis,
                                                      std::size_t input_rows);

}  // namespace trevalo
