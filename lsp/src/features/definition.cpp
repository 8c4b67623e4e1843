#include "features/features.hpp"
#include "features/sites.hpp"

namespace trevalo::lsp {

std::optional<Location> definition(const Document& document, Document::Place place) {
  if (!document.analysed) return std::nullopt;
  const ProgramAnalysis& analysis = document.analysis;
  const auto location = [](std::size_t line, Span span) { return Location{line, span}; };
  if (const auto index = label_definition_at(analysis, place)) {
    const LabelDefinition& label = analysis.labels[*index];
    return location(label.line, label.span);
  }
  const auto index = reference_at(analysis, place);
  if (!index) return std::nullopt;
  const Reference& reference = analysis.references[*index];
  if (reference.by_label()) {
    const LabelDefinition& label = analysis.labels[reference.definition];
    return location(label.line, label.span);
  }
  if (reference.target == Reference::Target::Result) {
    // A number names the instruction itself: its name is where it starts.
    const InstructionSite& site = analysis.instructions[reference.index];
    return location(site.line, analysis.name_span(site));
  }
  return std::nullopt;
}

}  // namespace trevalo::lsp
