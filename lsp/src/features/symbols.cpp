#include <string>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {

Json document_symbols(const Document& document) {
  constexpr int kVariable = 13;
  Json out = Json::array();
  if (!document.analysed) return out;
  const ProgramAnalysis& analysis = document.analysis;
  for (const LabelDefinition& label : analysis.labels) {
    if (!label.valid) continue;
    std::string detail = teaching::label_detail(
        label, label.instruction ? instruction_text(document, *label.instruction) : "");
    const Json selection = document.range(label.line, label.span);
    // The symbol spans from the label to the end of its line.
    const std::string_view line = document.line_text(label.line);
    out.push_back(Json{{"name", label.name},
                       {"detail", std::move(detail)},
                       {"kind", kVariable},
                       {"range", document.range(label.line, Span{label.span.begin, line.size()})},
                       {"selectionRange", selection}});
  }
  return out;
}

}  // namespace trevalo::lsp
