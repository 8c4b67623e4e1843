#include <string>

#include "features/features.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

InlayHint hint_at_end(const Document& document, std::size_t line, std::string label) {
  return InlayHint{.line = line, .byte = document.line_text(line).size(), .label = std::move(label)};
}

}  // namespace

void compute_live_values(Document& document) {
  if (document.run || !document.analysed || !document.analysis.errors.empty() ||
      !document.input.rows || document.analysis.program.empty()) {
    return;
  }
  document.run = run_bounded(document.analysis.program, *document.input.rows,
                             RunLimits{.max_work = kLiveWorkLimit, .values = teaching::kShownValues});
}

std::vector<InlayHint> inlay_hints(const Document& document, std::size_t first,
                                   std::size_t last) {
  std::vector<InlayHint> out;
  if (!document.run) return out;
  const BoundedRun& run = *document.run;
  const auto& sites = document.analysis.instructions;
  if (run.status == BoundedRun::Status::TooLarge) {
    // One hint, on the first instruction, says why there are no values.
    if (!sites.empty()) {
      out.push_back(hint_at_end(document, sites.front().line,
                                teaching::run_too_large(run.work, kLiveWorkLimit)));
    }
    return out;
  }
  const std::size_t cores = document.input.rows ? document.input.rows->cores : 0;
  for (std::size_t i = 0; i < sites.size() && i < run.results.size(); ++i) {
    const std::size_t line = sites[i].line;
    if (line < first || line > last) continue;
    const InstructionValues& values = run.results[i];
    std::string label = "⇒ " + teaching::first_values(values.first, cores);
    if (!values.order.empty()) {
      label += "   pořadí jader: " + teaching::first_values(values.order, cores);
    }
    out.push_back(hint_at_end(document, line, std::move(label)));
  }
  return out;
}

}  // namespace trevalo::lsp
