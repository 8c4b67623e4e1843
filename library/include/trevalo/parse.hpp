// Parsing of program text: lines, "#" comments and ":" labels (the program
// parser), and the instruction part of one line (the instruction parser).
// Every error of a program is collected, in line order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trevalo/instruction.hpp"
#include "trevalo/line_syntax.hpp"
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

  // How the command line reports it: the heading ("Chyba na řádku {line}:",
  // or "Chyba:" without a line), one space and the detail (the line's own
  // message, or message_parts()). The one rendering every front end uses.
  [[nodiscard]] std::string heading() const;
  [[nodiscard]] Message detail_parts() const;
  // The heading, a space and the detail as one line, without its line feed.
  [[nodiscard]] std::string report_line() const;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// An unsigned decimal number as programs and command lines write it: an
// optional "+", then one or more ASCII digits and nothing else (no space, no
// "-"), at most 18446744073709551615; nullopt otherwise.
[[nodiscard]] std::optional<std::uint64_t> parse_unsigned(std::string_view word) noexcept;
// A signed number as a const writes it: an optional "+" or "-", then digits,
// within the range of a signed 64-bit integer; nullopt otherwise.
[[nodiscard]] std::optional<std::int64_t> parse_signed(std::string_view word) noexcept;

// Heterogeneous hashing so that lookups of names by string_view allocate nothing.
struct LabelHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};
// What a label name stands for: the instruction line it names (0-based index
// among instruction lines) and the definition it came from (the number of
// the "name:" in text order, 0-based, invalid ones counted too).
struct LabelTarget {
  std::size_t instruction = 0;
  std::size_t definition = 0;
};

// Label names and what they stand for. Names are views: into the program
// text while it is parsed. One flat table, no node per name: the entries in
// the order they came, in blocks that never move (a line of many labels,
// repeated ones among them, takes no room it does not use), and an
// open-addressed index of them (linear probing, at most three quarters full).
class LabelTable {
 public:
  LabelTable() = default;
  LabelTable(std::initializer_list<std::pair<std::string_view, LabelTarget>> entries);

  // nullptr when `name` names nothing. Valid until the table is destroyed.
  [[nodiscard]] const LabelTarget* find(std::string_view name) const noexcept;
  // `name` now stands for `target` (a repeated name replaces the entry).
  void assign(std::string_view name, LabelTarget target);
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    std::string_view name;
    LabelTarget target;
  };
  static constexpr std::uint32_t kEmpty = 0;
  // The slot of `name`: the one holding it, or the empty one where it goes.
  [[nodiscard]] std::size_t slot_of(std::string_view name) const noexcept;
  void index(std::size_t slots);

  std::deque<Entry> entries_;
  // An entry's position plus one, kEmpty for none; a power of two, at least
  // 4/3 of the entries, so probing always ends at an empty slot.
  std::vector<std::uint32_t> slots_;
};

// Parses one instruction part. `earlier` is the number of instruction lines
// above (failed ones included), `input_rows` the number of input rows.
// No words: std::nullopt (not an error). A row past 2^32 is a NoSuchInput
// error whatever `input_rows` says; a reference past kMaxOperand (only with
// `earlier` past it) is an internal error.
[[nodiscard]] std::expected<std::optional<Instruction>, ParseInstructionError> parse_inst(
    std::string_view part, const LabelTable& labels, std::size_t earlier, std::size_t input_rows);

// Resolves one reference operand, by number (1-based, below `earlier`) or by label.
[[nodiscard]] std::expected<std::size_t, ParseInstructionError> parse_inst_ref(
    std::string_view word, const LabelTable& labels, std::size_t earlier);

// A label waiting for, or naming, an instruction line.
struct PendingLabel {
  std::string_view name;
  std::size_t definition = 0;  // as in LabelTarget
};

// One reference operand as the parser resolved it.
struct ResolvedReference {
  std::size_t operand = 0;  // 0-based among the instruction's operands
  std::uint32_t index = 0;  // the instruction line it names
  // Written as a label: the definition the name went through; a word that
  // reads as a number is never looked up as a label.
  std::optional<std::size_t> definition{};
};

// What the program parser found on one line, handed to a listener as soon
// as the line is done. Views point into the source and the parser's own
// storage: they hold only during the call.
struct ParsedLine {
  std::size_t number = 0;  // 1-based
  const LineSyntax& syntax;
  std::size_t first_definition = 0;  // the definition of syntax.labels[0], if any
  // One entry per error this line added to the error list, in that order:
  // the part of the line the error is about (see ErrorSite in analysis.hpp).
  std::span<const Span> errors{};
  // The rest holds only when the line has an instruction part (syntax.words).
  std::size_t instruction = 0;            // its index among instruction lines
  const InstructionSpec* spec = nullptr;  // the entry of its name; null for an unknown name
  // The labels of lines above without an instruction that now name it; the
  // line's own labels (syntax.labels, from first_definition on) name it too.
  std::span<const PendingLabel> labels{};
  const Instruction* parsed = nullptr;              // null when the line failed
  std::span<const ResolvedReference> references{};  // of the operands resolved before any failure
  // A streamed parse (parse_streamed) fills no `errors`: each label of
  // syntax.labels that is not valid is an InvalidLabel error (its name the
  // text, its span the place), and then the instruction part's error, if
  // any, is this one, about `instruction_culprit`.
  const ParseInstructionError* instruction_error = nullptr;
  Span instruction_culprit{};

  [[nodiscard]] bool has_instruction() const noexcept { return !syntax.words.empty(); }
};

// Hears every line of a parse, in order.
class ParseListener {
 public:
  virtual ~ParseListener() = default;
  virtual void line(const ParsedLine& line) = 0;
};

// The instruction list and one report text per instruction.
struct Program {
  std::vector<Instruction> instructions;
  std::vector<std::string> texts;
};

// The instruction list (never empty), or every error (never empty).
[[nodiscard]] std::expected<std::vector<Instruction>, std::vector<ParseError>> parse(
    std::string_view source, std::size_t input_rows);

// As `parse`, telling `listener` about every line.
[[nodiscard]] std::expected<std::vector<Instruction>, std::vector<ParseError>> parse(
    std::string_view source, std::size_t input_rows, ParseListener& listener);

// What a streamed parse gives back: the number of errors (none, and no
// instruction line, is an empty program).
struct StreamedParse {
  std::size_t errors = 0;
};

// As `parse` with a listener, which gets every error from its line as the
// parse goes (see ParsedLine::instruction_error); the errors are only
// counted, and the instructions are only handed over (ParsedLine::parsed):
// the parse keeps no list of them.
[[nodiscard]] StreamedParse parse_streamed(std::string_view source, std::size_t input_rows,
                                           ParseListener& listener);

// As `parse`, also rendering the report texts with the given flags.
[[nodiscard]] std::expected<Program, std::vector<ParseError>> parse_and_format_with_settings(
    std::string_view source, std::size_t input_rows, bool resolve, bool comments);

// Hears each error of a parse as it is found, in the order `parse` gives
// them (EmptyProgram last, when there is nothing else).
class ParseErrorListener {
 public:
  virtual ~ParseErrorListener() = default;
  virtual void error(const ParseError& error) = 0;
};

// As `parse` and `parse_and_format_with_settings`, but each error goes to
// `errors` as it is found and none is kept: a text of a million errors costs
// no list of them. Give the program, or the number of errors (at least one).
[[nodiscard]] std::expected<std::vector<Instruction>, std::size_t> parse_reporting(
    std::string_view source, std::size_t input_rows, ParseErrorListener& errors);
[[nodiscard]] std::expected<Program, std::size_t> parse_and_format_reporting(
    std::string_view source, std::size_t input_rows, bool resolve, bool comments,
    ParseErrorListener& errors);

// As `parse_and_format_with_settings` with both flags off.
[[nodiscard]] std::expected<Program, std::vector<ParseError>> parse_and_format(
    std::string_view source, std::size_t input_rows);

}  // namespace trevalo
