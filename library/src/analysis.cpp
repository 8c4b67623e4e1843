#include "trevalo/analysis.hpp"

#include <algorithm>
#include <span>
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

std::uint32_t narrow(std::size_t value) {
  return static_cast<std::uint32_t>(value);  // below kMaxAnalysedText, checked on entry
}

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

// Turns what the parser reports of each line into the analysis lists.
class Collector final : public ParseListener {
 public:
  explicit Collector(ProgramAnalysis& out) : out_(out) {}

  void line(const ParsedLine& line) override {
    if (line.first_definition != out_.labels.size()) {
      internal_error("label definitions out of step in the analysis");
    }
    for (const LabelSyntax& label : line.syntax.labels) {
      out_.labels.push_back(LabelDefinition{.line = narrow(line.number),
                                            .span = PackedSpan(label.span),
                                            .named = !label.name.empty(),
                                            .valid = label.valid});
      if (!label.valid) {
        const Span name{label.span.begin, label.span.begin + label.name.size()};
        out_.errors.push_back(ErrorSite{.kind = Kind::InvalidLabel,
                                        .line = narrow(line.number),
                                        .span = PackedSpan(label.span),
                                        .word = PackedSpan(name)});
      }
    }
    if (const ParseInstructionError* error = line.instruction_error) {
      if (error->kind == Kind::UnknownInstruction || error->kind == Kind::UndefinedLabel) {
        near_misses_.push_back(
            {narrow(out_.errors.size()), narrow(out_.instructions.size())});
      }
      const bool count = error->kind == Kind::WrongArgumentCount;
      out_.errors.push_back(ErrorSite{.kind = error->kind,
                                      .line = narrow(line.number),
                                      .span = PackedSpan(line.instruction_culprit),
                                      .word = word_of(*error, line.instruction_culprit),
                                      .count = count ? error->expected : error->count,
                                      .number = count ? error->got : error->number});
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
    const InstructionSpec* spec = find_spec(syntax.words.front());
    out_.instructions.push_back(InstructionSite{.line = narrow(line.number),
                                                .name = PackedSpan(syntax.span(syntax.words.front())),
                                                .first_operand = narrow(out_.operand_spans.size()),
                                                .operand_count = narrow(operands.size()),
                                                .spec_index = spec == nullptr
                                                                  ? InstructionSite::kUnknown
                                                                  : static_cast<std::uint8_t>(
                                                                        spec - kInstructionSpecs.data()),
                                                .parsed = line.parsed != nullptr});
    for (const std::string_view word : operands) {
      out_.operand_spans.emplace_back(syntax.span(word));
    }

    for (const ResolvedReference& resolved : line.references) {
      if (resolved.index >= index) {
        internal_error("a reference to a later instruction line in the analysis");
      }
      out_.references.push_back(Reference{
          .instruction = narrow(index),
          .index = narrow(resolved.index),
          .definition =
              resolved.definition ? narrow(*resolved.definition) : Reference::kByNumber,
          .operand = static_cast<std::uint8_t>(resolved.operand),
          .target = Reference::Target::Result});
    }
    if (line.parsed && kind_of(*line.parsed) == InstructionKind::Input) {
      out_.references.push_back(Reference{.instruction = narrow(index),
                                          .index = narrow(std::get<Input>(*line.parsed).row),
                                          .target = Reference::Target::InputRow});
    }
    for (const PendingLabel& label : line.labels) {
      out_.labels[label.definition].named_instruction = narrow(index);
    }
  }

  [[nodiscard]] std::span<const NearMissWanted> near_misses() const noexcept {
    return near_misses_;
  }

 private:
  ProgramAnalysis& out_;
  std::vector<NearMissWanted> near_misses_;
};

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
  return out;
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
  return std::span(operand_spans).subspan(site.first_operand, site.operand_count);
}

Span ProgramAnalysis::written(const InstructionSite& site) const noexcept {
  const std::span<const PackedSpan> words = operands(site);
  return {.begin = site.name.begin, .end = words.empty() ? site.name.end : words.back().end};
}

std::size_t ProgramAnalysis::line(const Reference& reference) const noexcept {
  return instructions[reference.instruction].line;
}

Span ProgramAnalysis::span(const Reference& reference) const noexcept {
  return operands(instructions[reference.instruction])[reference.operand];
}

std::size_t ProgramAnalysis::target_line(const Reference& reference) const noexcept {
  return reference.target == Reference::Target::Result ? instructions[reference.index].line : 0;
}

ProgramAnalysis analyze(std::string_view source, std::size_t input_rows) {
  if (source.size() > kMaxAnalysedText) {
    internal_error("a text of " + std::to_string(source.size()) + " bytes to analyse");
  }
  ProgramAnalysis analysis;
  analysis.source = source;
  Counts counts = count(source);
  analysis.line_starts = std::move(counts.line_starts);
  // At most one instruction per line, one reference per operand.
  analysis.instructions.reserve(analysis.line_starts.size());
  analysis.labels.reserve(counts.labels);
  analysis.operand_spans.reserve(counts.operands);
  analysis.references.reserve(counts.operands);
  Collector collector(analysis);
  StreamedParse parsed = parse_streamed(source, input_rows, collector);
  if (parsed.errors != analysis.errors.size()) {
    internal_error("the parser counted " + std::to_string(parsed.errors) + " errors, the analysis " +
                   std::to_string(analysis.errors.size()));
  }
  if (parsed.errors == 0) {
    if (parsed.program.empty()) analysis.errors.push_back(ErrorSite{.at = ParseError::Kind::EmptyProgram});
    analysis.program = std::move(parsed.program);
    return analysis;
  }
  // In text order, as the budget of near misses is spent.
  NearMisses near_misses(analysis);
  for (const NearMissWanted wanted : collector.near_misses()) {
    ErrorSite& site = analysis.errors[wanted.error];
    const std::string_view word = analysis.text(site.line, site.word);
    const std::vector<std::string_view> suggestions =
        site.kind == Kind::UnknownInstruction ? near_misses.instructions(word)
                                              : near_misses.labels(word, wanted.instruction);
    site.first_suggestion = narrow(analysis.suggestion_names.size());
    site.suggestion_count = narrow(suggestions.size());
    analysis.suggestion_names.insert(analysis.suggestion_names.end(), suggestions.begin(),
                                     suggestions.end());
  }
  analysis.near_miss_work = near_misses.work();
  return analysis;
}

}  // namespace trevalo
