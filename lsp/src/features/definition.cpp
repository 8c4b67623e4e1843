#include "features/features.hpp"
#include "features/sites.hpp"

namespace trevalo::lsp {

Json definition(const Document& document, Position position) {
  if (!document.analysed) return nullptr;
  const ProgramAnalysis& analysis = document.analysis;
  const Document::Place place = document.place(position);
  const auto location = [&](std::size_t line, Span span) {
    return Json{{"uri", document.uri}, {"range", document.range(line, span)}};
  };
  if (const auto index = label_definition_at(analysis, place)) {
    const LabelDefinition& label = analysis.labels[*index];
    return location(label.line, label.span);
  }
  const auto index = reference_at(analysis, place);
  if (!index) return nullptr;
  const Reference& reference = analysis.references[*index];
  if (reference.label) {
    const LabelDefinition& label = analysis.labels[*reference.label];
    return location(label.line, label.span);
  }
  if (reference.target == Reference::Target::Result) {
    // A number names the instruction itself: its name is where it starts.
    const InstructionSite& site = analysis.instructions[reference.index];
    return location(site.line, site.name);
  }
  return nullptr;
}

}  // namespace trevalo::lsp
