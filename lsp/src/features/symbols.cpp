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
    out.symbols.push_back(Symbol{.label = &label});
  }
  return out;
}

std::string_view symbol_instruction(const Document& document, const Symbol& symbol) {
  const auto named = symbol.label->instruction();
  return named ? instruction_text(document, *named) : "";
}

Span symbol_span(const Document& document, const Symbol& symbol) {
  return {symbol.label->span.begin, document.line_text(symbol.label->line).size()};
}

}  // namespace trevalo::lsp
