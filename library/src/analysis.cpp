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

// Where one error of the error list is, and on which instruction line.
struct Culprit {
  std::size_t line;
  Span span;
  std::size_t instruction;  // the number of instruction lines above it
};

// Turns what the parser reports of each line into the analysis lists.
class Collector final : public ParseListener {
 public:
  explicit Collector(ProgramAnalysis& out) : out_(out) {}

  void line(const ParsedLine& line) override {
    if (line.first_definition != out_.labels.size()) {
      internal_error("label definitions out of step in the analysis");
    }
    for (const LabelSyntax& label : line.syntax.labels) {
      out_.labels.push_back(LabelDefinition{.name = std::string(label.name),
                                            .line = line.number,
                                            .span = label.span,
                                            .valid = label.valid});
    }
    for (const Span span : line.errors) {
      culprits_.push_back(Culprit{line.number, span, out_.instructions.size()});
    }
    if (!line.has_instruction()) {
      return;
    }

    const std::size_t index = line.instruction;
    if (index != out_.instructions.size()) {
      internal_error("instruction lines out of step in the analysis");
    }
    const LineSyntax& syntax = line.syntax;
    InstructionSite site{.line = line.number,
                         .name = syntax.span(syntax.words.front()),
                         .spec = find_spec(syntax.words.front()),
                         .parsed = line.parsed != nullptr};
    site.operands.reserve(syntax.words.size() - 1);
    for (const std::string_view word : std::span(syntax.words).subspan(1)) {
      site.operands.push_back(syntax.span(word));
    }
    out_.instructions.push_back(std::move(site));

    for (const ResolvedReference& resolved : line.references) {
      out_.references.push_back(Reference{.line = line.number,
                                          .span = syntax.span(syntax.words[1 + resolved.operand]),
                                          .instruction = index,
                                          .operand = resolved.operand,
                                          .by_label = resolved.definition.has_value(),
                                          .target = Reference::Target::Result,
                                          .index = resolved.index,
                                          .target_line = result_line(resolved.index),
                                          .label = resolved.definition});
    }
    if (line.parsed && kind_of(*line.parsed) == InstructionKind::Input) {
      out_.references.push_back(Reference{.line = line.number,
                                          .span = syntax.span(syntax.words[1]),
                                          .instruction = index,
                                          .target = Reference::Target::InputRow,
                                          .index = std::get<Input>(*line.parsed).row});
    }
    for (const PendingLabel& label : line.labels) {
      out_.labels[label.definition].instruction = index;
    }
  }

  [[nodiscard]] std::span<const Culprit> culprits() const noexcept { return culprits_; }

 private:
  // The line of an instruction line above the current one.
  [[nodiscard]] std::size_t result_line(std::size_t index) const {
    if (index >= out_.instructions.size()) {
      internal_error("a reference to a later instruction line in the analysis");
    }
    return out_.instructions[index].line;
  }

  ProgramAnalysis& out_;
  std::vector<Culprit> culprits_;
};

}  // namespace

ProgramAnalysis analyze(std::string_view source, std::size_t input_rows) {
  ProgramAnalysis analysis;
  // At most one instruction per line: one allocation instead of a copy per doubling.
  const auto lines = static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
  analysis.instructions.reserve(lines);
  Collector collector(analysis);
  auto parsed = parse(source, input_rows, collector);
  if (parsed) {
    analysis.program = std::move(*parsed);
    return analysis;
  }

  const std::span<const Culprit> culprits = collector.culprits();
  std::vector<ParseError>& errors = parsed.error();
  const bool empty_program = errors.size() == 1 && errors[0].kind == ParseError::Kind::EmptyProgram;
  if (culprits.size() != (empty_program ? 0 : errors.size())) {
    internal_error("the parser located " + std::to_string(culprits.size()) + " of " +
                   std::to_string(errors.size()) + " errors");
  }
  analysis.errors.reserve(errors.size());
  NearMisses near_misses(analysis.labels);
  for (std::size_t i = 0; i < errors.size(); ++i) {
    ErrorSite site{.error = std::move(errors[i])};
    if (!empty_program) {
      site.line = culprits[i].line;
      site.span = culprits[i].span;
      if (site.error.error.kind == Kind::UnknownInstruction) {
        site.suggestions = near_misses.instructions(site.error.error.text);
      } else if (site.error.error.kind == Kind::UndefinedLabel) {
        site.suggestions = near_misses.labels(site.error.error.text, culprits[i].instruction);
      }
    }
    analysis.errors.push_back(std::move(site));
  }
  analysis.near_miss_work = near_misses.work();
  return analysis;
}

}  // namespace trevalo
