#include "features/features.hpp"

namespace trevalo::lsp {

Json code_actions(const Document& document, Position start, Position end) {
  Json out = Json::array();
  if (!document.analysed) return out;
  const ProgramAnalysis& analysis = document.analysis;
  for (std::size_t i = 0; i < analysis.errors.size(); ++i) {
    const ErrorSite& site = analysis.errors[i];
    if (site.suggestions.empty() || site.line == 0) continue;
    const Position from = document.position(site.line, site.span.begin);
    const Position to = document.position(site.line, site.span.end);
    if (to < start || end < from) continue;
    const std::string_view written =
        document.line_text(site.line).substr(site.span.begin, site.span.end - site.span.begin);
    const Json fixed = error_diagnostic(document, i);
    for (std::size_t k = 0; k < site.suggestions.size(); ++k) {
      const std::string& suggestion = site.suggestions[k];
      Json edit = {{"range", document.range(site.line, site.span)}, {"newText", suggestion}};
      out.push_back(Json{
          {"title", "Nahradit „" + std::string(written) + "“ za „" + suggestion + "“"},
          {"kind", "quickfix"},
          {"diagnostics", Json::array({fixed})},
          {"isPreferred", k == 0},
          {"edit", {{"changes", {{document.uri, Json::array({std::move(edit)})}}}}},
      });
    }
  }
  return out;
}

}  // namespace trevalo::lsp
