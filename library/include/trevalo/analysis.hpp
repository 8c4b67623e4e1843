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

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/input.hpp"
#include "trevalo/instruction.hpp"
#include "trevalo/parse.hpp"

namespace trevalo {

// Bytes [begin, end) of one line.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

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
  // closest labels defined above the line. Empty when nothing is close.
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
};

struct ProgramAnalysis {
  std::vector<ErrorSite> errors;  // empty exactly when `parse` succeeds
  std::vector<LabelDefinition> labels;
  std::vector<Reference> references;
  std::vector<InstructionSite> instructions;  // index = instruction line index
  std::vector<Instruction> program;           // what `parse` gives; empty on errors
};

// Analyses `source` against `input_rows` input rows, through the same parser
// as `parse` (so the same errors, order and messages). All lists are in text order.
[[nodiscard]] ProgramAnalysis analyze(std::string_view source, std::size_t input_rows);

// The candidates closest to `word` by edit distance over code points, if
// close enough to be a likely typo (at most 1 edit for words of up to 3 code
// points, 2 for longer ones); all ties, in candidate order, without repeats.
// Never `word` itself.
[[nodiscard]] std::vector<std::string_view> closest_names(
    std::string_view word, std::span<const std::string_view> candidates);

// Czech help for one instruction name, as the guide's instruction table has it.
struct InstructionHelp {
  std::string_view name;      // as in kInstructionSpecs
  std::string_view syntax;    // "+ X Y"
  std::string_view operands;  // "dva odkazy"
  std::string_view summary;   // "součet"
};
// One entry per kInstructionSpecs entry, in the same order.
extern const std::array<InstructionHelp, kInstructionSpecs.size()> kInstructionHelp;

// The help for `name` (exact, case-sensitive), or nullptr.
[[nodiscard]] const InstructionHelp* instruction_help(std::string_view name) noexcept;

// A run of a parsed program that the caller bounds.
struct RunLimits {
  // Largest allowed work = cores × (instructions + input rows).
  std::size_t max_work = 0;
  // How many leading cores of each result (and of the order) to keep.
  std::size_t values = 0;
};

struct InstructionValues {
  std::vector<std::int64_t> first;  // the first min(values, cores) values of its result
  // After a sort: the first min(values, cores) entries of the core order
  // (0-based core numbers); empty for every other instruction.
  std::vector<std::size_t> order;
  // After a left or right: for each of the first min(values, cores) cores,
  // the core whose value it took; empty for every other instruction.
  std::vector<std::size_t> sources;
};

struct BoundedRun {
  enum class Status : std::uint8_t {
    Ran,       // `results` holds one entry per instruction
    TooLarge,  // the work is above max_work; nothing ran, `results` empty
  };
  Status status = Status::Ran;
  std::size_t work = 0;  // cores × (instructions + input rows), saturated at SIZE_MAX
  std::vector<InstructionValues> results;
};

// Runs `program` (as `parse` gave it for input.rows.size() rows) on the
// machine with `input`, unless that is more work than `limits.max_work`.
// Operands beyond the input's rows are an internal error.
[[nodiscard]] BoundedRun run_bounded(std::span<const Instruction> program, const InputRows& input,
                                     RunLimits limits);

}  // namespace trevalo
