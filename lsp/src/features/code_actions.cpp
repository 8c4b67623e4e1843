#include <algorithm>
#include <iterator>

#include "features/exercise.hpp"
#include "features/features.hpp"
#include "features/sites.hpp"

namespace trevalo::lsp {
namespace {

// Quick fixes offered per error at most: the closest names of a long
// program can be many, and each fix repeats the error it fixes.
constexpr std::size_t kMaxFixes = 3;

}  // namespace

std::vector<CodeAction> code_actions(const Document& document, Document::Place start,
                                     Document::Place end) {
  std::vector<CodeAction> out;
  if (!document.analysed) return out;
  std::optional<ProgramAnalysis> fresh;
  const ProgramAnalysis& analysis = errors_on(document, start, end, fresh);
  for (const ErrorSite& site : analysis.errors) {
    if (site.suggestion_count == 0 || site.line == 0) continue;
    if (!overlaps({site.line, site.span}, start, end)) continue;
    const std::string_view written = analysis.text(site.line, site.span);
    const Diagnostic fixed = error_diagnostic(document, analysis, site);
    const std::span<const std::string_view> suggestions = analysis.suggestions(site);
    for (std::size_t k = 0; k < suggestions.size() && k < kMaxFixes; ++k) {
      const std::string suggestion(suggestions[k]);
      out.push_back(CodeAction{
          .title = "Nahradit „" + std::string(written) + "“ za „" + suggestion + "“",
          .fixes = fixed,
          .preferred = k == 0,
          .edits = {TextEdit{.where = {site.line, site.span}, .new_text = suggestion}},
          .command = {},
      });
    }
  }
  std::ranges::move(constant_fixes(document, analysis, start, end), std::back_inserter(out));
  std::ranges::move(input_file_fixes(document, analysis, start, end), std::back_inserter(out));
  std::ranges::move(hint_actions(document), std::back_inserter(out));
  return out;
}

}  // namespace trevalo::lsp
