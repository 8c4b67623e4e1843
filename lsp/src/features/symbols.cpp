/*
 * Turns the valid label definitions of a document into outline symbols, in the order the analysis
 * lists them. A document that was not analysed gives an empty list, and a label without an
 * instruction gets its detail from an empty text.
 */
#include <string>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {

std::vector<Symbol> document_symbols(const Document& document) {
  std::vector<Symbol> out;
  if (!document.analysed) return out;
  const ProgramAnalysis& analysis = document.analysis;
  for (const LabelDefinition& label : analysis.labels) {
    if (!label.valid) continue;
    // The symbol spans from the label to the end of its line.
    out.push_back(Symbol{
        .name = label.name,
        .detail = teaching::label_detail(
            label, label.instruction ? instruction_text(document, *label.instruction) : ""),
        .line = label.line,
        .span = Span{label.span.begin, document.line_text(label.line).size()},
        .selection = label.span});
  }
  return out;
}

}  // namespace trevalo::lsp
