#include "trevalo/parse.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <span>
#include <system_error>
#include <type_traits>
#include <utility>

#include "decimal.hpp"
#include "trevalo/format.hpp"
#include "trevalo/internal_error.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo {
namespace {

using Error = ParseInstructionError;

// One or more ASCII digits and nothing else, at most 18446744073709551615.
std::optional<std::uint64_t> parse_digits(std::string_view digits) noexcept {
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
    return std::nullopt;
  }
  // Up to 16 digits, the common word, are read as one block: the word at
  // its start (then zeros, which are no digits) to count the digits, at its
  // end to read them.
  if (digits.size() <= decimal::kBlock) {
    const auto count = static_cast<unsigned>(digits.size());
    char block[2 * decimal::kBlock] = {};
    std::memcpy(block + decimal::kBlock, digits.data(), count);
    if (decimal::leading_digits(block + decimal::kBlock) != count) return std::nullopt;
    return decimal::value_before(block + decimal::kBlock + count, count);
  }
  // from_chars skips no sign and no space, but the whole word must be
  // consumed; a number of any length that does not fit reports out of range.
  std::uint64_t value = 0;
  const char* last = digits.data() + digits.size();
  const auto [end, error] = std::from_chars(digits.data(), last, value);
  if (error != std::errc{} || end != last) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::uint64_t> parse_unsigned(std::string_view word) noexcept {
  if (word.starts_with('+')) {
    word.remove_prefix(1);
  }
  return parse_digits(word);
}

std::optional<std::int64_t> parse_signed(std::string_view word) noexcept {
  const bool negative = word.starts_with('-');
  if (negative || word.starts_with('+')) {
    word.remove_prefix(1);
  }
  const auto magnitude = parse_digits(word);
  if (!magnitude) {
    return std::nullopt;
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (*magnitude > (negative ? kMax + 1 : kMax)) {
    return std::nullopt;
  }
  // Negation in unsigned arithmetic, so that -9223372036854775808 needs no
  // signed overflow.
  return static_cast<std::int64_t>(negative ? std::uint64_t{0} - *magnitude : *magnitude);
}

namespace {

inline std::expected<std::uint32_t, Error> parse_row(std::string_view word,
                                                     std::size_t input_rows) {
  const auto number = parse_unsigned(word);
  if (!number) {
    return std::unexpected(Error{.kind = Error::Kind::InvalidNumber, .text = std::string(word)});
  }
  // Row 0 wraps to the largest index and so fails the range check too. A
  // row is a 32-bit operand: past that, with the rows unknown or not, it is
  // no row (no input read here has so many), never another row.
  const std::uint64_t index = *number - 1;
  if (index >= std::min<std::uint64_t>(input_rows, kMaxOperand + 1)) {
    return std::unexpected(
        Error{.kind = Error::Kind::NoSuchInput, .count = input_rows, .number = *number});
  }
  return operand_index(index);
}

// Resolves one reference operand, by number (1-based, below `earlier`) or by
// label; a label also tells the definition it went through.
std::expected<ResolvedReference, Error> resolve_ref(std::string_view word, const LabelTable& labels,
                                                    std::size_t earlier) {
  if (const auto number = parse_unsigned(word)) {
    // 0 wraps to the largest index and so fails the range check too.
    const std::uint64_t index = *number - 1;
    if (index >= earlier) {
      return std::unexpected(
          Error{.kind = Error::Kind::NoSuchResult, .count = earlier, .number = *number});
    }
    return ResolvedReference{.index = operand_index(index)};  // below `earlier`
  }
  if (const LabelTarget* found = labels.find(word)) {
    return ResolvedReference{.index = operand_index(found->instruction),
                             .definition = found->definition};
  }
  return std::unexpected(Error{.kind = Error::Kind::UndefinedLabel, .text = std::string(word)});
}

// Where parse_words tells what it found; this one forgets it.
struct IgnoreWords {
  std::string_view found{};  // stays empty
  void named(const InstructionSpec*) noexcept {}
  void culprit(std::string_view) noexcept {}
  void reference(const ResolvedReference&) noexcept {}
};

// The words of one instruction part: the name, then the operands.
// `operands` may hold fewer words than `operand_count` when the count is wrong
// anyway (parse_inst stores only as many as any instruction takes).
// `sink.culprit(word)` hears the word an error is about (the name also for a
// wrong operand count), `sink.reference(resolved)` each reference resolved; a
// type parameter, so that ignoring them costs nothing.
template <class Sink>
std::expected<std::optional<Instruction>, Error> parse_words(
    std::string_view name, std::span<const std::string_view> operands, std::size_t operand_count,
    const LabelTable& labels, std::size_t earlier, std::size_t input_rows, Sink& sink) {
  const InstructionSpec* spec = find_spec(name);
  sink.named(spec);
  if (spec == nullptr) {
    sink.culprit(name);
    return std::unexpected(
        Error{.kind = Error::Kind::UnknownInstruction, .text = std::string(name)});
  }
  if (operand_count != spec->operand_count) {
    sink.culprit(name);
    return std::unexpected(Error{.kind = Error::Kind::WrongArgumentCount,
                                 .text = std::string(name),
                                 .expected = spec->operand_count,
                                 .got = operand_count});
  }

  switch (spec->operand_type) {
    case OperandType::None:
      return Id{};
    case OperandType::SignedNumber: {
      const auto value = parse_signed(operands[0]);
      if (!value) {
        sink.culprit(operands[0]);
        return std::unexpected(
            Error{.kind = Error::Kind::InvalidNumber, .text = std::string(operands[0])});
      }
      return Const{*value};
    }
    case OperandType::RowNumber: {
      const auto row = parse_row(operands[0], input_rows);
      if (!row) {
        sink.culprit(operands[0]);
        return std::unexpected(std::move(row.error()));
      }
      return Input{*row};
    }
    case OperandType::Reference:
      break;
  }

  // References, left to right; the first failure ends the parse.
  std::array<std::uint32_t, 3> refs{};
  for (std::size_t i = 0; i < spec->operand_count; ++i) {
    auto ref = resolve_ref(operands[i], labels, earlier);
    if (!ref) {
      sink.culprit(operands[i]);
      return std::unexpected(std::move(ref.error()));
    }
    ref->operand = i;
    sink.reference(*ref);
    refs[i] = ref->index;
  }
  return with_references(*spec, refs);
}

// Hears nothing: the parser as the command line runs it.
struct NoListener {
  void line(const ParsedLine&) noexcept {}
};

// The state of one parser run. The listener type is a template parameter so
// that the command line's parse pays for no call and no bookkeeping; a
// streamed run hands each error to the listener instead of collecting it.
template <class L, bool kStreamed = false>
class ProgramParser {
 public:
  ProgramParser(std::size_t input_rows, L& listener)
      : input_rows_(input_rows), listener_(listener) {}

  // Each error goes to `reported` as it is found, and is not kept.
  void report_errors_to(ParseErrorListener& reported) noexcept { reported_ = &reported; }

  // Takes the instruction list at once at the most that `source` can hold
  // without an error, rather than doubled (and copied) as it grows: a line
  // holds at most one instruction, and the shortest ("id") takes three
  // bytes with its line feed. A faulty text lets go of it at its first error.
  void reserve_for(std::string_view source) {
    const auto lines = static_cast<std::size_t>(std::ranges::count(source, '\n')) + 1;
    instructions_.reserve(std::min(lines, (source.size() + 1) / 3));
  }

  void line(std::size_t number, std::string_view text) {
    split_line(text, syntax_);
    ParsedLine report{.number = number, .syntax = syntax_, .first_definition = definitions_};
    if constexpr (kListened) {
      culprits_.clear();
    }
    const bool instruction = !syntax_.words.empty();
    if (!instruction) {
      if (const std::size_t needed = pending_.size() + syntax_.labels.size();
          needed > pending_.capacity()) {
        pending_.reserve(std::max(needed, 2 * pending_.capacity()));
      }
    }
    for (const LabelSyntax& label : syntax_.labels) {
      if (!label.valid) {
        if constexpr (kStreamed) {
          count_error();  // the listener reads it from the line's labels
        } else {
          add_error(number,
                    Error{.kind = Error::Kind::InvalidLabel, .text = std::string(label.name)},
                    label.span);
        }
      }
      // Invalid labels are entered too, so references to them add no errors.
      // Those of a line with an instruction are entered from the line itself.
      if (!instruction) {
        pending_.push_back(PendingLabel{.name = label.name, .definition = definitions_});
      }
      ++definitions_;
    }
    if (syntax_.words.empty()) {
      // No instruction: the labels stay pending.
      if constexpr (kListened) {
        report.errors = culprits_;
        listener_.line(report);
      }
      return;
    }

    // Labels name instruction lines, as numbers do; while every line parses
    // this is also the index into the instruction list.
    const std::size_t index = earlier_;
    const std::span<const std::string_view> words = syntax_.words;
    const auto operands = words.subspan(1);
    // [&]: clang reports an explicit this as unused in the branch without a listener.
    auto sink = [&] {
      // The command line's parse shares parse_inst's instantiation.
      if constexpr (kListened) {
        return ListenedWords{};
      } else {
        return IgnoreWords{};
      }
    }();
    auto parsed =
        parse_words(words[0], operands, operands.size(), labels_, earlier_, input_rows_, sink);
    if (parsed && error_count_ == 0 && !kStreamed) {
      instructions_.push_back(**parsed);
      report.parsed = &instructions_.back();
    } else if (parsed) {
      // After an error the list is not given back, and a streamed parse
      // gives none: the listener hears of this line's alone.
      report.parsed = &**parsed;
    } else {
      Span culprit{};
      if constexpr (kListened) {
        culprit = parsed.error().kind == Error::Kind::WrongArgumentCount
                      // The whole instruction part, from its first to its last word.
                      ? Span{syntax_.span(words.front()).begin, syntax_.span(words.back()).end}
                      : syntax_.span(sink.found);
      }
      if constexpr (kStreamed) {
        count_error();
        report.instruction_error = &parsed.error();
        report.instruction_culprit = culprit;
      } else {
        add_error(number, std::move(parsed.error()), culprit);
      }
    }
    if constexpr (kListened) {
      report.errors = culprits_;
      report.instruction = index;
      report.spec = sink.spec;
      report.labels = pending_;
      report.references = std::span(sink.references).first(sink.count);
      listener_.line(report);
    }
    ++earlier_;
    const auto enter = [&](std::string_view name, std::size_t definition) {
      labels_.assign(name, LabelTarget{.instruction = index, .definition = definition});
    };
    for (const PendingLabel& label : pending_) enter(label.name, label.definition);
    std::size_t definition = report.first_definition;
    for (auto label = syntax_.labels.begin(); label != syntax_.labels.end(); ++label) {
      enter(label.name(), definition++);
    }
    pending_.clear();
  }

  // The number of errors.
  StreamedParse finish_streamed() && { return {.errors = error_count_}; }
  [[nodiscard]] std::size_t error_count() const noexcept { return error_count_; }

  // The instruction list, or every error (EmptyProgram when there is neither).
  std::expected<std::vector<Instruction>, std::vector<ParseError>> finish() && {
    if (error_count_ > 0) {
      return std::unexpected(std::move(errors_));
    }
    if (instructions_.empty()) {
      ParseError empty{.kind = ParseError::Kind::EmptyProgram};
      if (reported_ != nullptr) {
        reported_->error(empty);
        return std::unexpected(std::vector<ParseError>());
      }
      return std::unexpected(std::vector{std::move(empty)});
    }
    // A text of many lines without an instruction (comments, labels) took
    // far more than it holds: what it took is given back for the run.
    if (instructions_.capacity() > 2 * instructions_.size()) instructions_.shrink_to_fit();
    return std::move(instructions_);
  }

 private:
  static constexpr bool kListened = !std::is_same_v<L, NoListener>;

  // Keeps parse_words' findings for the listener.
  struct ListenedWords {
    std::array<ResolvedReference, 3> references{};  // no instruction takes more
    std::size_t count = 0;
    std::string_view found{};
    const InstructionSpec* spec = nullptr;
    void named(const InstructionSpec* entry) noexcept { spec = entry; }
    void culprit(std::string_view word) noexcept { found = word; }
    void reference(const ResolvedReference& resolved) noexcept { references[count++] = resolved; }
  };

  // After the first error the instruction list is never given back.
  void count_error() {
    if (error_count_++ == 0) instructions_ = {};
  }

  void add_error(std::size_t number, Error error, Span culprit) {
    count_error();
    ParseError found{.kind = ParseError::Kind::AtLine, .line = number, .error = std::move(error)};
    if (reported_ != nullptr) {
      reported_->error(found);
    } else {
      errors_.push_back(std::move(found));
    }
    if constexpr (kListened) {
      culprits_.push_back(culprit);
    }
  }

  std::size_t input_rows_;
  L& listener_;
  LabelTable labels_;
  LineSyntax syntax_;  // reused from line to line, as are the lists below
  std::vector<PendingLabel> pending_;
  std::vector<Span> culprits_;             // of the current line
  std::vector<Instruction> instructions_;  // while there is no error
  std::vector<ParseError> errors_;         // unless they are reported as found
  ParseErrorListener* reported_ = nullptr;
  std::size_t error_count_ = 0;
  std::size_t earlier_ = 0;
  std::size_t definitions_ = 0;
};

// Every line of `source` through `parser`, in order.
template <class Parser>
void parse_lines(Parser& parser, std::string_view source) {
  for (std::size_t number = 1; !source.empty(); ++number) {
    parser.line(number, next_line(source));
  }
}

template <class L>
std::expected<std::vector<Instruction>, std::vector<ParseError>> run(std::string_view source,
                                                                     std::size_t input_rows,
                                                                     L& listener) {
  ProgramParser<L> parser(input_rows, listener);
  parser.reserve_for(source);
  parse_lines(parser, source);
  return std::move(parser).finish();
}

void append_decimal(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;  // 24 bytes always hold a 64-bit number
  out.append(buffer, end);
}

}  // namespace

Message ParseInstructionError::message_parts() const {
  Message out;
  std::string numbers;
  switch (kind) {
    case Kind::InvalidLabel:
      out.own("„").user(text).own("“ není platný název návěšti");
      break;
    case Kind::UnknownInstruction:
      out.own("instrukce s názvem „").user(text).own("“ neexistuje");
      break;
    case Kind::WrongArgumentCount:
      // The name is one of the instruction set's own.
      numbers.append("instrukce ").append(text).append(" potřebuje ");
      append_decimal(numbers, expected);
      numbers.append(" argumentů, ale dostala ");
      append_decimal(numbers, got);
      out.own(numbers);
      break;
    case Kind::NoSuchResult:
      numbers.append("výsledek instrukce ");
      append_decimal(numbers, number);
      numbers.append(" neexistuje, instrukcí je ");
      append_decimal(numbers, count);
      out.own(numbers);
      break;
    case Kind::UndefinedLabel:
      out.own("návěšť „").user(text).own("“ nebyla definována");
      break;
    case Kind::InvalidNumber:
      out.own("„").user(text).own("“ není platné číslo");
      break;
    case Kind::NoSuchInput:
      numbers.append("vstup číslo ");
      append_decimal(numbers, number);
      // Checked against any number of rows (an exercise's program), only
      // row 0 and rows past what an operand holds are missing, and the count
      // says nothing.
      if (count == std::numeric_limits<std::size_t>::max()) {
        if (number == 0) {
          numbers.append(" neexistuje, vstupy se číslují od 1");
        } else {
          numbers.append(" neexistuje, vstupů může být nejvýš ");
          append_decimal(numbers, kMaxOperand + 1);
        }
      } else {
        numbers.append(" neexistuje, vstupů je ");
        append_decimal(numbers, count);
      }
      out.own(numbers);
      break;
  }
  return out;
}

Message ParseError::message_parts() const {
  Message out;
  if (kind == Kind::EmptyProgram) {
    return out.own("program je prázdný");
  }
  std::string prefix = "na řádku ";
  append_decimal(prefix, line);
  prefix.append(": ");
  return out.own(prefix).append(error.message_parts());
}

std::string ParseError::heading() const {
  if (kind == Kind::EmptyProgram) return std::string(kErrorHeading);
  std::string out = "Chyba na řádku ";
  append_decimal(out, line);
  out.push_back(':');
  return out;
}

Message ParseError::detail_parts() const {
  return kind == Kind::EmptyProgram ? message_parts() : error.message_parts();
}

std::string ParseError::report_line() const {
  return heading() + " " + detail_parts().text();
}

LabelTable::LabelTable(std::initializer_list<std::pair<std::string_view, LabelTarget>> entries) {
  for (const auto& [name, target] : entries) assign(name, target);
}

std::size_t LabelTable::slot_of(std::string_view name) const noexcept {
  const std::size_t mask = slots_.size() - 1;
  const std::size_t hash = LabelHash{}(name);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots_[slot];
    if (entry == kEmpty || entries_[entry - 1].name == name) {
      return slot;
    }
  }
}

const LabelTarget* LabelTable::find(std::string_view name) const noexcept {
  if (slots_.empty()) {
    return nullptr;
  }
  const std::uint32_t entry = slots_[slot_of(name)];
  return entry == kEmpty ? nullptr : &entries_[entry - 1].target;
}

void LabelTable::assign(std::string_view name, LabelTarget target) {
  if (4 * (entries_.size() + 1) > 3 * slots_.size()) {
    // Positions are 32-bit: 2 Gi labels take a text of 4 GiB, and their
    // table 64 GiB before that.
    if (entries_.size() >= std::numeric_limits<std::uint32_t>::max() / 2) {
      internal_error("too many labels");
    }
    index(std::max<std::size_t>(2 * slots_.size(), 16));
  }
  std::uint32_t& entry = slots_[slot_of(name)];
  if (entry != kEmpty) {
    entries_[entry - 1].target = target;
    return;
  }
  entries_.push_back(Entry{.name = name, .target = target});
  entry = static_cast<std::uint32_t>(entries_.size());
}

void LabelTable::index(std::size_t slots) {
  slots_.assign(slots, kEmpty);
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = LabelHash{}(entries_[i].name) & mask;
    while (slots_[slot] != kEmpty) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

std::expected<std::optional<Instruction>, ParseInstructionError> parse_inst(
    std::string_view part, const LabelTable& labels, std::size_t earlier, std::size_t input_rows) {
  // No instruction takes more than three operands, so only the first four
  // words are kept; the rest are only counted.
  std::array<std::string_view, 4> kept{};
  std::size_t count = 0;
  for (std::size_t pos = 0;;) {
    const std::string_view word = unicode::next_word(part, pos);
    if (word.empty()) {
      break;
    }
    if (count < kept.size()) {
      kept[count] = word;
    }
    ++count;
  }
  if (count == 0) {
    return std::nullopt;
  }
  const std::size_t operand_count = count - 1;
  const auto operands =
      std::span<const std::string_view>(kept).subspan(1, std::min(operand_count, kept.size() - 1));
  IgnoreWords sink;
  return parse_words(kept[0], operands, operand_count, labels, earlier, input_rows, sink);
}

std::expected<std::size_t, ParseInstructionError> parse_inst_ref(std::string_view word,
                                                                 const LabelTable& labels,
                                                                 std::size_t earlier) {
  auto resolved = resolve_ref(word, labels, earlier);
  if (!resolved) {
    return std::unexpected(std::move(resolved.error()));
  }
  return resolved->index;
}

std::expected<std::vector<Instruction>, std::vector<ParseError>> parse(std::string_view source,
                                                                       std::size_t input_rows) {
  NoListener listener;
  return run(source, input_rows, listener);
}

std::expected<std::vector<Instruction>, std::vector<ParseError>> parse(std::string_view source,
                                                                       std::size_t input_rows,
                                                                       ParseListener& listener) {
  return run(source, input_rows, listener);
}

StreamedParse parse_streamed(std::string_view source, std::size_t input_rows,
                             ParseListener& listener) {
  ProgramParser<ParseListener, true> parser(input_rows, listener);
  parse_lines(parser, source);
  return std::move(parser).finish_streamed();
}

std::expected<Program, std::vector<ParseError>> parse_and_format_with_settings(
    std::string_view source, std::size_t input_rows, bool resolve, bool comments) {
  std::vector<std::string> texts;
  ListingFormatter formatter(texts, resolve, comments);
  auto instructions = run(source, input_rows, formatter);
  if (!instructions) {
    return std::unexpected(std::move(instructions.error()));
  }
  return Program{.instructions = std::move(*instructions), .texts = std::move(texts)};
}

namespace {

// `parse` through `listener`, each error handed to `errors` as it is found.
template <class L>
std::expected<std::vector<Instruction>, std::size_t> run_reporting(std::string_view source,
                                                                   std::size_t input_rows,
                                                                   L& listener,
                                                                   ParseErrorListener& errors) {
  ProgramParser<L> parser(input_rows, listener);
  parser.report_errors_to(errors);
  parser.reserve_for(source);
  parse_lines(parser, source);
  const std::size_t count = parser.error_count();
  auto instructions = std::move(parser).finish();
  if (!instructions) return std::unexpected(std::max<std::size_t>(count, 1));
  return std::move(*instructions);
}

}  // namespace

std::expected<std::vector<Instruction>, std::size_t> parse_reporting(std::string_view source,
                                                                     std::size_t input_rows,
                                                                     ParseErrorListener& errors) {
  NoListener listener;
  return run_reporting(source, input_rows, listener, errors);
}

std::expected<Program, std::size_t> parse_and_format_reporting(std::string_view source,
                                                               std::size_t input_rows, bool resolve,
                                                               bool comments,
                                                               ParseErrorListener& errors) {
  std::vector<std::string> texts;
  ListingFormatter formatter(texts, resolve, comments);
  auto instructions = run_reporting(source, input_rows, formatter, errors);
  if (!instructions) return std::unexpected(instructions.error());
  return Program{.instructions = std::move(*instructions), .texts = std::move(texts)};
}

std::expected<Program, std::vector<ParseError>> parse_and_format(std::string_view source,
                                                                 std::size_t input_rows) {
  return parse_and_format_with_settings(source, input_rows, false, false);
}

}  // namespace trevalo
