#include "features/features.hpp"
#include "features/sites.hpp"

namespace trevalo::lsp {

Outline document_symbols(const Document& document) {
  Outline out;
  if (!document.analysed) return out;
  const ProgramAnalysis& analysis = document.analysis;
  for (const LabelDefinition& label : analysis.labels) {
    if (!label.valid) continue;
    if (out.symbols.size() == kMaxSymbols) {
      ++out.left_out;
      continue;
    }
    // The symbol spans from the label to the end of its line.
    out.symbols.push_back(Symbol{
        .label = &label,
        .instruction = label.instruction ? instruction_text(document, *label.instruction) : "",
        .span = Span{label.span.begin, document.line_text(label.line).size()}});
  }
  return out;
}

}  // namespace trevalo::lsp
