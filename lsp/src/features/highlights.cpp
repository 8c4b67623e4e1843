#include "features/features.hpp"
#include "features/sites.hpp"

namespace trevalo::lsp {

std::vector<Highlight> highlights(const Document& document, Document::Place place) {
  std::vector<Highlight> out;
  const ProgramAnalysis& analysis = document.analysis;
  for (const Location& where : references(document, place, true)) {
    // A label's definition, or the name of the instruction whose result is read.
    const Document::Place start{where.line, where.span.begin};
    bool definition = label_definition_at(analysis, start).has_value();
    if (const auto index = instruction_on_line(analysis, where.line); !definition && index) {
      definition = analysis.name_span(analysis.instructions[*index]) == where.span;
    }
    out.push_back(Highlight{.where = where, .definition = definition});
  }
  return out;
}

}  // namespace trevalo::lsp
