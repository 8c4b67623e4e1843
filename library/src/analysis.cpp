#include "trevalo/analysis.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "label_near_misses.hpp"
#include "trevalo/internal_error.hpp"

namespace trevalo {
namespace {

using Kind = ParseInstructionError::Kind;

// An error that may get near misses, and the number of instruction lines above it.
struct NearMissWanted {
  std::uint32_t error;
  std::uint32_t instruction;
};

// The same of an error that is not kept: its near misses only spend the
// budget, as they would before the kept errors after it.
struct NearMissSpent {
  std::uint32_t instruction;
  std::uint32_t line;
  PackedSpan word;
  bool unknown_instruction;
};

// An UndefinedLabel error that is not kept: its line and its word.
struct LeftOutLabel {
  std::uint32_t line;
  PackedSpan word;
};

std::uint32_t narrow(std::size_t value) {
  return static_cast<std::uint32_t>(value);  // below kMaxAnalysedText, checked on entry
}

// The masks of the records' small fields; what is stored in them fits, as the
// text is below kMaxAnalysedText (a mask tells the compiler so).
constexpr std::uint32_t kIndexMask = (1U << kIndexBits) - 1;
constexpr std::uint32_t kOperandMask = (1U << 27) - 1;

// The quoted word of an error that the parser located at `span`: the error's
// text is the word at the start of the span (the span of a wrong operand count
// runs on to the last operand).
PackedSpan word_of(const ParseInstructionError& error, Span span) {
  switch (error.kind) {
    case Kind::NoSuchResult:
    case Kind::NoSuchInput:
      return {};
    default:
      return PackedSpan(Span{span.begin, span.begin + error.text.size()});
  }
}

// The line of an instruction up to the end of the instruction as written:
// its words are found there without looking for the comment past it.
std::string_view written_line(const ProgramAnalysis& analysis, const InstructionSite& site) {
  return analysis.line_text(site.line).substr(0, analysis.written(site).end);
}

// Turns what the parser reports of each line into the analysis lists.
class Collector final : public ParseListener {
 public:
  Collector(ProgramAnalysis& out, const ErrorBounds& bounds) : out_(out), bounds_(bounds) {}

  void line(const ParsedLine& line) override {
    if (line.first_definition != out_.labels.size()) {
      internal_error("label definitions out of step in the analysis");
    }
    for (const LabelSyntax& label : line.syntax.labels) {
      out_.labels.push_back(LabelDefinition{.line = narrow(line.number) & kIndexMask,
                                            .named = !label.name.empty(),
                                            .valid = label.valid,
                                            .span = PackedSpan(label.span)});
      if (!label.valid && keeps(line.number)) {
        const Span name{label.span.begin, label.span.begin + label.name.size()};
        out_.errors.push_back(ErrorSite{.kind = Kind::InvalidLabel,
                                        .line = narrow(line.number),
                                        .span = PackedSpan(label.span),
                                        .word = PackedSpan(name)});
      }
      if (!label.valid) ++out_.error_count;
    }
    if (const ParseInstructionError* error = line.instruction_error) {
      const bool kept = keeps(line.number);
      const PackedSpan word = word_of(*error, line.instruction_culprit);
      // The budget of near misses is spent in text order: an error left out
      // above a kept one spends it as well.
      // Those left out lie between the first kept ones and those of the lines kept.
      if (error->kind == Kind::UnknownInstruction || error->kind == Kind::UndefinedLabel) {
        if (kept) {
          near_misses_.push_back({.error = narrow(out_.errors.size()),
                                  .instruction = narrow(out_.instructions.size())});
        } else if (line.number <= bounds_.last_line) {
          near_misses_spent_.push_back(
              {.instruction = narrow(out_.instructions.size()),
               .line = narrow(line.number),
               .word = word,
               .unknown_instruction = error->kind == Kind::UnknownInstruction});
        }
      }
      ++out_.error_count;
      if (kept) {
        const bool count = error->kind == Kind::WrongArgumentCount;
        out_.errors.push_back(ErrorSite{.kind = error->kind,
                                        .line = narrow(line.number),
                                        .span = PackedSpan(line.instruction_culprit),
                                        .word = word,
                                        .count = count ? error->expected : error->count,
                                        .number = count ? error->got : error->number});
      } else if (error->kind == Kind::UndefinedLabel) {
        left_out_labels_.push_back({.line = narrow(line.number), .word = word});
      } else if (error->kind == Kind::NoSuchInput) {
        out_.left_out_input_row = std::max(out_.left_out_input_row, error->number);
      }
    }
    if (!line.has_instruction()) {
      return;
    }

    const std::size_t index = line.instruction;
    if (index != out_.instructions.size()) {
      internal_error("instruction lines out of step in the analysis");
    }
    const LineSyntax& syntax = line.syntax;
    const std::span<const std::string_view> operands = std::span(syntax.words).subspan(1);
    const InstructionSpec* spec = line.spec;
    const Span name = syntax.span(syntax.words.front());
    const std::size_t words =
        out_.places == OperandPlaces::Kept
            ? out_.operand_spans.size()
            : (operands.empty() ? name.end : syntax.span(operands.back()).end) - name.begin - 1;
    out_.instructions.push_back(InstructionSite{
        .line = narrow(line.number) & kIndexMask,
        .operand_count =
            narrow(std::min<std::size_t>(operands.size(), InstructionSite::kManyOperands)) & 7U,
        .parsed = line.parsed != nullptr,
        .name_begin = narrow(name.begin),
        .words = narrow(words) & kOperandMask,
        .spec_index =
            (spec == nullptr ? InstructionSite::kUnknown
                             : narrow(static_cast<std::size_t>(spec - kInstructionSpecs.data()))) &
            0x1FU});
    if (out_.places == OperandPlaces::Kept) {
      for (const std::string_view word : operands) {
        out_.operand_spans.emplace_back(syntax.span(word));
      }
    }

    for (const ResolvedReference& resolved : line.references) {
      if (resolved.index >= index) {
        internal_error("a reference to a later instruction line in the analysis");
      }
      out_.references.push_back(Reference{
          .instruction = narrow(index) & kIndexMask,
          .operand = narrow(resolved.operand) & 3U,
          .target = Reference::Target::Result,
          .index = narrow(resolved.index),
          .definition = resolved.definition ? narrow(*resolved.definition) : Reference::kByNumber});
    }
    if (line.parsed && kind_of(*line.parsed) == InstructionKind::Input) {
      out_.references.push_back(Reference{.instruction = narrow(index) & kIndexMask,
                                          .target = Reference::Target::InputRow,
                                          .index = narrow(std::get<Input>(*line.parsed).row)});
    }
    for (const PendingLabel& label : line.labels) {
      out_.labels[label.definition].named_instruction = narrow(index);
    }
    for (std::size_t i = line.first_definition; i < out_.labels.size(); ++i) {
      out_.labels[i].named_instruction = narrow(index);  // the line's own
    }
  }

  [[nodiscard]] std::span<const NearMissWanted> near_misses() const noexcept {
    return near_misses_;
  }
  [[nodiscard]] std::span<const NearMissSpent> near_misses_spent() const noexcept {
    return near_misses_spent_;
  }
  [[nodiscard]] std::span<const LeftOutLabel> left_out_labels() const noexcept {
    return left_out_labels_;
  }

 private:
  [[nodiscard]] bool keeps(std::size_t line) const noexcept {
    return out_.error_count < bounds_.errors ||
           (bounds_.first_line <= line && line <= bounds_.last_line);
  }

  ProgramAnalysis& out_;
  const ErrorBounds& bounds_;
  std::vector<NearMissWanted> near_misses_;
  std::vector<NearMissSpent> near_misses_spent_;
  std::vector<LeftOutLabel> left_out_labels_;
};

// How many of `left_out` name a label that is defined on their line or below.
std::size_t defined_below(const ProgramAnalysis& analysis, std::span<const LeftOutLabel> left_out) {
  if (left_out.empty()) return 0;
  std::unordered_map<std::string_view, std::uint32_t, LabelHash, std::equal_to<>> last_line;
  last_line.reserve(analysis.labels.size());
  for (const LabelDefinition& label : analysis.labels) last_line[analysis.name(label)] = label.line;
  std::size_t count = 0;
  for (const LeftOutLabel& label : left_out) {
    const auto found = last_line.find(analysis.text(label.line, label.word));
    if (found != last_line.end() && found->second >= label.line) ++count;
  }
  return count;
}

// Where each line of `source` starts, as the parser splits lines (at "\n"),
// and about how many labels and operands the lines hold: the lists are taken
// at about their size at once rather than doubled (and copied) as they grow.
struct Counts {
  std::vector<std::uint32_t> line_starts{0};
  std::size_t labels = 0;    // the ":" before the comments
  std::size_t operands = 0;  // ASCII-separated words after the last ":", less the names
};

Counts count(std::string_view source) {
  Counts out;
  std::size_t words = 0;  // of the current line's instruction part
  bool in_word = false;
  bool in_comment = false;
  const auto end_line = [&] {
    out.operands += words > 0 ? words - 1 : 0;
    words = 0;
    in_word = false;
    in_comment = false;
  };
  for (std::size_t at = 0; at < source.size(); ++at) {
    const char c = source[at];
    if (c == '\n') {
      end_line();
      out.line_starts.push_back(narrow(at + 1));
    } else if (in_comment) {
      continue;
    } else if (c == '#') {
      in_comment = true;
    } else if (c == ':') {
      ++out.labels;
      words = 0;
      in_word = false;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      in_word = false;
    } else if (!in_word) {
      ++words;
      in_word = true;
    }
  }
  end_line();
  // Taken at its size while nothing else is held: a doubled list would stay.
  out.line_starts.shrink_to_fit();
  return out;
}

// The instruction list `parse` gives for a text without errors, made from
// its records: the parse keeps none, so that a text whose last line is
// faulty costs no list, and this one is taken at its size.
std::vector<Instruction> program_of(const ProgramAnalysis& analysis) {
  std::vector<Instruction> program;
  program.reserve(analysis.instructions.size());
  std::span<const Reference> references = analysis.references;
  for (std::size_t index = 0; index < analysis.instructions.size(); ++index) {
    const InstructionSite& site = analysis.instructions[index];
    const InstructionSpec* spec = site.spec();
    if (spec == nullptr || !site.parsed)
      internal_error("a faulty line in a program without errors");
    std::array<std::uint32_t, 3> operands{};
    std::size_t count = 0;
    for (; !references.empty() && references.front().instruction == index; ++count) {
      if (count == operands.size()) internal_error("an instruction of more than three references");
      operands[count] = references.front().index;
      references = references.subspan(1);
    }
    switch (spec->operand_type) {
      case OperandType::None:
        program.emplace_back(Id{});
        break;
      case OperandType::SignedNumber: {
        const auto value = parse_signed(analysis.text(site.line, analysis.operand(site, 0)));
        if (!value) internal_error("a const without its number in a program without errors");
        program.emplace_back(Const{*value});
        break;
      }
      case OperandType::RowNumber:
        program.emplace_back(Input{operands[0]});
        break;
      case OperandType::Reference:
        program.push_back(with_references(*spec, operands));
        break;
    }
    const std::size_t expected = spec->operand_type == OperandType::RowNumber ? 1
                                 : spec->operand_type == OperandType::Reference
                                     ? spec->operand_count
                                     : 0;
    if (count != expected) internal_error("the references of an instruction out of step");
  }
  return program;
}

}  // namespace

std::string_view ProgramAnalysis::line_text(std::size_t line) const noexcept {
  if (line == 0 || line > line_starts.size()) return {};
  const std::size_t begin = line_starts[line - 1];
  if (line == line_starts.size()) return source.substr(begin);  // no line feed after it
  std::string_view text = source.substr(begin, line_starts[line] - 1 - begin);
  if (text.ends_with('\r')) text.remove_suffix(1);  // part of the line ending
  return text;
}

std::string_view ProgramAnalysis::text(std::size_t line, Span span) const noexcept {
  const std::string_view whole = line_text(line);
  const std::size_t begin = std::min(span.begin, whole.size());
  return whole.substr(begin, std::min(span.end, whole.size()) - begin);
}

ParseError ProgramAnalysis::error(const ErrorSite& site) const {
  if (site.at == ParseError::Kind::EmptyProgram) return ParseError{.kind = site.at};
  ParseInstructionError error{.kind = site.kind, .text = std::string(text(site.line, site.word))};
  switch (site.kind) {
    // The counts were sizes when they were stored.
    case Kind::WrongArgumentCount:
      error.expected = static_cast<std::size_t>(site.count);
      error.got = static_cast<std::size_t>(site.number);
      break;
    case Kind::NoSuchResult:
    case Kind::NoSuchInput:
      error.count = static_cast<std::size_t>(site.count);
      error.number = site.number;
      break;
    default:
      break;
  }
  return ParseError{.kind = site.at, .line = site.line, .error = std::move(error)};
}

std::string ProgramAnalysis::message(const ErrorSite& site) const {
  const ParseError value = error(site);
  return site.at == ParseError::Kind::AtLine ? value.error.message() : value.message();
}

std::span<const std::string_view> ProgramAnalysis::suggestions(
    const ErrorSite& site) const noexcept {
  return std::span(suggestion_names).subspan(site.first_suggestion, site.suggestion_count);
}

std::string_view ProgramAnalysis::name(const LabelDefinition& label) const noexcept {
  return label.named ? text(label.line, label.span) : std::string_view();
}

std::span<const PackedSpan> ProgramAnalysis::operands(const InstructionSite& site) const noexcept {
  if (places != OperandPlaces::Kept)
    internal_error("the operands' places of an analysis without them");
  std::size_t count = site.operand_count;
  if (count == InstructionSite::kManyOperands) {
    // Only a faulty line has this many: its operands run to the next
    // instruction's, found by its line (the sites stand in line order).
    const auto next = std::ranges::upper_bound(instructions, std::uint32_t{site.line}, {},
                                               [](const InstructionSite& s) { return s.line; });
    count = (next == instructions.end() ? operand_spans.size() : next->words) - site.words;
  }
  return std::span(operand_spans).subspan(site.words, count);
}

Span ProgramAnalysis::operand(const InstructionSite& site, std::size_t operand) const noexcept {
  if (places == OperandPlaces::Kept) {
    const std::span<const PackedSpan> words = operands(site);
    if (operand >= words.size()) internal_error("an operand past an instruction's last");
    return words[operand];
  }
  WordCursor words(written_line(*this, site), site.name_begin);
  static_cast<void>(words.next());  // the name
  for (std::size_t i = 0;; ++i) {
    const std::optional<Span> word = words.next();
    if (!word) internal_error("an operand past an instruction's last");
    if (i == operand) return *word;
  }
}

Span ProgramAnalysis::written(const InstructionSite& site) const noexcept {
  if (places == OperandPlaces::Kept) {
    const std::span<const PackedSpan> words = operands(site);
    return {.begin = site.name_begin,
            .end = words.empty() ? name_span(site).end : words.back().end};
  }
  return {.begin = site.name_begin, .end = site.name_begin + site.words + 1};
}

Span ProgramAnalysis::name_span(const InstructionSite& site) const noexcept {
  // The name is the first word of the instruction as written, which ends
  // before the first operand (or the comment, when there is none).
  std::string_view line = line_text(site.line);
  if (places == OperandPlaces::Kept) {
    const std::span<const PackedSpan> words = operands(site);
    if (!words.empty()) line = line.substr(0, words.front().begin);
  } else {
    line = written_line(*this, site);
  }
  const std::optional<Span> name = WordCursor(line, site.name_begin).next();
  if (!name || name->begin != site.name_begin) internal_error("an instruction without its name");
  return *name;
}

std::size_t ProgramAnalysis::line(const Reference& reference) const noexcept {
  return instructions[reference.instruction].line;
}

Span ProgramAnalysis::span(const Reference& reference) const noexcept {
  return operand(instructions[reference.instruction], reference.operand);
}

std::size_t ProgramAnalysis::target_line(const Reference& reference) const noexcept {
  return reference.target == Reference::Target::Result ? instructions[reference.index].line : 0;
}

ProgramAnalysis analyze(std::string_view source, std::size_t input_rows, const ErrorBounds& bounds,
                        OperandPlaces places) {
  if (source.size() > kMaxAnalysedText) {
    internal_error("a text of " + std::to_string(source.size()) + " bytes to analyse");
  }
  ProgramAnalysis analysis;
  analysis.source = source;
  analysis.places = places;
  Counts counts = count(source);
  analysis.line_starts = std::move(counts.line_starts);
  // At most one instruction per line, one reference per operand.
  analysis.instructions.reserve(analysis.line_starts.size());
  analysis.labels.reserve(counts.labels);
  if (places == OperandPlaces::Kept) analysis.operand_spans.reserve(counts.operands);
  analysis.references.reserve(counts.operands);
  Collector collector(analysis, bounds);
  // The parser takes a row past 32 bits for no row, whatever the count.
  StreamedParse parsed = parse_streamed(source, input_rows, collector);
  if (parsed.errors != analysis.error_count) {
    internal_error("the parser counted " + std::to_string(parsed.errors) +
                   " errors, the analysis " + std::to_string(analysis.error_count));
  }
  if (parsed.errors == 0) {
    if (analysis.instructions.empty()) {
      analysis.error_count = 1;
      if (bounds.errors > 0)
        analysis.errors.push_back(ErrorSite{.at = ParseError::Kind::EmptyProgram});
    }
    analysis.program = program_of(analysis);
    return analysis;
  }
  analysis.left_out_defined_below = defined_below(analysis, collector.left_out_labels());
  // In text order, as the budget of near misses is spent.
  NearMisses near_misses(analysis);
  const auto suggest = [&](std::uint32_t line, PackedSpan word, bool instruction,
                           std::size_t above) {
    const std::string_view text = analysis.text(line, word);
    return instruction ? near_misses.instructions(text) : near_misses.labels(text, above);
  };
  bool spent = false;
  for (const NearMissWanted wanted : collector.near_misses()) {
    if (!spent && wanted.error >= bounds.errors) {
      for (const NearMissSpent& left_out : collector.near_misses_spent()) {
        static_cast<void>(suggest(left_out.line, left_out.word, left_out.unknown_instruction,
                                  left_out.instruction));
      }
      spent = true;
    }
    ErrorSite& site = analysis.errors[wanted.error];
    const std::vector<std::string_view> suggestions =
        suggest(site.line, site.word, site.kind == Kind::UnknownInstruction, wanted.instruction);
    site.first_suggestion = narrow(analysis.suggestion_names.size());
    site.suggestion_count = narrow(suggestions.size());
    analysis.suggestion_names.insert(analysis.suggestion_names.end(), suggestions.begin(),
                                     suggestions.end());
  }
  analysis.near_miss_work = near_misses.work();
  return analysis;
}

}  // namespace trevalo
