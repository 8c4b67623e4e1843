#include "features/features.hpp"
#include "features/sites.hpp"

namespace trevalo::lsp {

std::vector<Location> references(const Document& document, Document::Place place,
                                 bool include_declaration) {
  std::vector<Location> out;
  if (!document.analysed) return out;
  const ProgramAnalysis& analysis = document.analysis;
  const auto add = [&](std::size_t line, Span span) { out.push_back(Location{line, span}); };
  // A label: the uses that go through this definition (a later definition of
  // the same name starts a label of its own).
  if (const auto label = label_at(analysis, place)) {
    const LabelDefinition& definition = analysis.labels[*label];
    if (include_declaration) add(definition.line, definition.span);
    // Bare numbers name the same result as the label (as the references of
    // a number include the label).
    const auto named = definition.instruction();
    for (const Reference& reference : analysis.references) {
      const bool bare_number = !reference.by_label() &&
                               reference.target == Reference::Target::Result && named &&
                               reference.index == *named;
      if (reference.label() == label || bare_number)
        add(analysis.line(reference), analysis.span(reference));
    }
    return out;
  }
  // An instruction (its name, or a number naming it): every operand that reads its result.
  std::optional<std::size_t> target;
  if (const auto reference = reference_at(analysis, place)) {
    const Reference& found = analysis.references[*reference];
    if (found.target == Reference::Target::Result) target = found.index;
  } else if (const auto index = instruction_on_line(analysis, place.line)) {
    if (touches(analysis.name_span(analysis.instructions[*index]), place.byte)) target = index;
  }
  if (!target) return out;
  if (include_declaration) {
    const InstructionSite& site = analysis.instructions[*target];
    add(site.line, analysis.name_span(site));
  }
  for (const Reference& reference : analysis.references) {
    if (reference.target == Reference::Target::Result && reference.index == *target) {
      add(analysis.line(reference), analysis.span(reference));
    }
  }
  return out;
}

}  // namespace trevalo::lsp
