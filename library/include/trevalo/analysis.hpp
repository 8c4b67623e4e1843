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
#include <limits>
#include <optional>
#include <span>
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

// The analysis keeps several positions per line, so it holds them in 32 bits,
// and line numbers and indices in kIndexBits beside small fields: `analyze`
// takes texts of at most this many bytes (editors analyse a few MiB, the
// page opens files of at most 64 MiB).
inline constexpr std::size_t kMaxAnalysedText = std::size_t{128} << 20;
// Every line number, and every index of an instruction, label or operand,
// is at most the text's size + 1.
inline constexpr unsigned kIndexBits = 28;
static_assert(kMaxAnalysedText + 1 < (std::size_t{1} << kIndexBits));

// A Span as the analysis keeps it.
struct PackedSpan {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;

  PackedSpan() = default;
  constexpr explicit PackedSpan(Span span) noexcept
      : begin(static_cast<std::uint32_t>(span.begin)), end(static_cast<std::uint32_t>(span.end)) {}
  constexpr operator Span() const noexcept { return {begin, end}; }
  friend bool operator==(const PackedSpan&, const PackedSpan&) = default;
};

// One error that `parse` reports, where it is: its kind and the numbers its
// message needs. The word it quotes stays in the source; ProgramAnalysis::error
// gives the value `parse` gives, and message() the text, when asked.
struct ErrorSite {
  ParseError::Kind at = ParseError::Kind::AtLine;
  ParseInstructionError::Kind kind = ParseInstructionError::Kind::InvalidLabel;  // AtLine only
  // The line of the error (0 for EmptyProgram, which has no position).
  // `span` covers: the label (InvalidLabel; the ":" when the name is empty),
  // the instruction name (UnknownInstruction), the whole instruction part from
  // its first to its last word (WrongArgumentCount), the operand (InvalidNumber,
  // NoSuchInput, NoSuchResult, UndefinedLabel).
  std::uint32_t line = 0;
  PackedSpan span{};
  // The name, label or number the message quotes (empty for the kinds that
  // quote none, and for an empty label name).
  PackedSpan word{};
  // Near misses: UnknownInstruction, the closest instruction names;
  // UndefinedLabel, the closest labels defined above the line. None when
  // nothing is close, and for every error after the budget of near misses is
  // spent (kNearMissWork). Entries of ProgramAnalysis::suggestion_names.
  std::uint32_t first_suggestion = 0;
  std::uint32_t suggestion_count = 0;
  // WrongArgumentCount: expected and got; NoSuchResult and NoSuchInput: the
  // count there is and the number written.
  std::uint64_t count = 0;
  std::uint64_t number = 0;
};

// One "name:" of the text, valid or not.
struct LabelDefinition {
  static constexpr std::uint32_t kNoInstruction = 0xFFFF'FFFF;

  std::uint32_t line : kIndexBits = 0;
  bool named : 1 = true;  // false: the name is empty
  bool valid : 1 = true;  // false: the line also has an InvalidLabel error
  PackedSpan span{};      // the name, trimmed; the ":" when the name is empty
  std::uint32_t named_instruction = kNoInstruction;

  // The instruction line (0-based index among instruction lines) it names;
  // none when no instruction follows it.
  [[nodiscard]] std::optional<std::uint32_t> instruction() const noexcept {
    return named_instruction == kNoInstruction ? std::nullopt : std::optional(named_instruction);
  }
};

// One operand that names a result of an earlier instruction, or an input row.
// Where it is written comes from its instruction: ProgramAnalysis::line and span.
struct Reference {
  enum class Target : bool { Result, InputRow };
  static constexpr std::uint32_t kByNumber = 0xFFFF'FFFF;

  std::uint32_t instruction : kIndexBits = 0;  // index of the instruction line it is written on
  std::uint32_t operand : 2 = 0;               // 0-based position among that instruction's operands
  Target target : 1 = Target::Result;
  // Result: 0-based index of the named instruction line; InputRow: 0-based row.
  std::uint32_t index = 0;
  std::uint32_t definition = kByNumber;  // see label()

  // By label: position in ProgramAnalysis::labels of the definition it goes
  // through; none when written as a number.
  [[nodiscard]] std::optional<std::uint32_t> label() const noexcept {
    return definition == kByNumber ? std::nullopt : std::optional(definition);
  }
  [[nodiscard]] bool by_label() const noexcept { return definition != kByNumber; }
};

// One line that holds an instruction part (whether or not it parsed).
struct InstructionSite {
  static constexpr std::uint8_t kUnknown = 0x1F;
  // An operand_count of this many stands for as many or more: the operands
  // then run to the next instruction's first.
  static constexpr std::uint8_t kManyOperands = 7;

  std::uint32_t line : kIndexBits = 0;
  std::uint32_t operand_count : 3 = 0;
  bool parsed : 1 = false;  // false: this line has an error
  // Where the instruction name starts: ProgramAnalysis::name_span finds the
  // rest of its word.
  std::uint32_t name_begin = 0;
  // Where the words after the name (also surplus ones) are found, read
  // through ProgramAnalysis::operand and written: with the operands' places
  // kept, the first one's in ProgramAnalysis::operand_spans; without, where
  // the last word ends, counted from the name's begin, less one (a word has a
  // byte at least), so that the instruction as written costs no walk.
  std::uint32_t words : 27 = 0;
  std::uint32_t spec_index : 5 = kUnknown;  // in kInstructionSpecs

  // The table entry for the name; nullptr for an unknown name.
  [[nodiscard]] const InstructionSpec* spec() const noexcept {
    return spec_index == kUnknown ? nullptr : &kInstructionSpecs[spec_index];
  }
};

// A record of each per label, reference and instruction: they are most of
// what an analysis holds.
static_assert(sizeof(LabelDefinition) == 16 && sizeof(Reference) == 12 &&
              sizeof(InstructionSite) == 12);
// Operands are at most half the text, and an instruction as written at most
// the text; the table's entries number below kUnknown.
static_assert(kMaxAnalysedText / 2 < (std::size_t{1} << 27) &&
              kMaxAnalysedText - 1 < (std::size_t{1} << 27) &&
              kInstructionSpecs.size() < InstructionSite::kUnknown);

// Which errors an analysis keeps as records: the first `errors` of them, and
// also those on lines first_line to last_line (1-based; none when 0); the
// others it only counts. A front end that shows a bounded list of errors asks
// for that many, so that a text of many errors costs no memory for them.
struct ErrorBounds {
  std::size_t errors = std::numeric_limits<std::size_t>::max();
  std::size_t first_line = 0;
  std::size_t last_line = 0;
};

// Whether an analysis keeps the place of every operand (ProgramAnalysis::
// operand_spans), or finds one from its line when asked: a front end that
// asks for a few places only (the page) saves a record per operand.
enum class OperandPlaces : bool { Kept, FromLines };

// What `analyze` finds, as positions and kinds: the texts stay in the source,
// which the analysis views (keep it alive and in place while the analysis is used).
struct ProgramAnalysis {
  std::string_view source;
  std::vector<ErrorSite> errors;  // the kept ones (ErrorBounds), in text order
  std::size_t error_count = 0;    // kept or not: 0 exactly when `parse` succeeds
  // Of the errors not kept: how many are UndefinedLabel errors whose name a
  // label defines on their line or below, and the largest row number that a
  // NoSuchInput error among them writes.
  std::size_t left_out_defined_below = 0;
  std::uint64_t left_out_input_row = 0;
  std::vector<LabelDefinition> labels;
  std::vector<Reference> references;
  std::vector<InstructionSite> instructions;       // index = instruction line index
  std::vector<PackedSpan> operand_spans;           // of every instruction, in order; see places
  std::vector<std::string_view> suggestion_names;  // views into the source or the instruction table
  std::vector<Instruction> program;                // what `parse` gives; empty on errors
  std::vector<std::uint32_t> line_starts;          // where each line starts in `source`
  // FromLines: operand_spans stays empty, and the places are found from the
  // lines (which need `source` and line_starts).
  OperandPlaces places = OperandPlaces::Kept;
  // What the near misses cost: bytes of candidates looked at, at most
  // kNearMissWork; past it, later errors get no suggestions.
  std::size_t near_miss_work = 0;

  // The text of 1-based line `line` without its line ending (empty for 0 and
  // past the end), and the part `span` of it.
  [[nodiscard]] std::string_view line_text(std::size_t line) const noexcept;
  [[nodiscard]] std::string_view text(std::size_t line, Span span) const noexcept;

  // The error as `parse` gives it (the quoted word copied), and its message
  // as the line reports it ("„x“ není platný název návěšti"; for EmptyProgram
  // "program je prázdný").
  [[nodiscard]] ParseError error(const ErrorSite& site) const;
  [[nodiscard]] std::string message(const ErrorSite& site) const;
  [[nodiscard]] std::span<const std::string_view> suggestions(const ErrorSite& site) const noexcept;

  [[nodiscard]] std::string_view name(const LabelDefinition& label) const noexcept;

  // Every operand's place; only with the places kept (an internal error otherwise).
  [[nodiscard]] std::span<const PackedSpan> operands(const InstructionSite& site) const noexcept;
  // The place of operand `operand` (0-based), kept or found from its line;
  // an internal error past the last.
  [[nodiscard]] Span operand(const InstructionSite& site, std::size_t operand) const noexcept;
  // The instruction as written: from its name to the end of its last operand.
  [[nodiscard]] Span written(const InstructionSite& site) const noexcept;
  // The instruction name as written, found from its begin in its line.
  [[nodiscard]] Span name_span(const InstructionSite& site) const noexcept;

  // Where a reference is written, and the line of the instruction it names
  // (0 for an input row).
  [[nodiscard]] std::size_t line(const Reference& reference) const noexcept;
  [[nodiscard]] Span span(const Reference& reference) const noexcept;
  [[nodiscard]] std::size_t target_line(const Reference& reference) const noexcept;
};

// Analyses `source` (at most kMaxAnalysedText bytes) against `input_rows`
// input rows, through the same parser as `parse` (so the same errors, order
// and messages). All lists are in text order; the analysis views `source`.
// Errors past `bounds` are counted, not kept; the near misses of those kept
// are the same as when all are kept. Whether the operands' places are kept
// changes no answer, only what each costs.
[[nodiscard]] ProgramAnalysis analyze(std::string_view source, std::size_t input_rows,
                                      const ErrorBounds& bounds = {},
                                      OperandPlaces places = OperandPlaces::Kept);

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
