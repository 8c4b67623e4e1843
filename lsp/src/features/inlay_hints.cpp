#include <algorithm>
#include <functional>
#include <string>

#include "features/features.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

InlayHint hint_at_end(const Document& document, std::size_t line, std::string label) {
  return InlayHint{
      .line = line, .byte = document.line_text(line).size(), .label = std::move(label)};
}

}  // namespace

void compute_live_values(Document& document) {
  if (document.run || !document.analysed || !document.input.rows) return;
  const RunLimits limits{.max_work = kLiveWorkLimit, .values = teaching::kShownValues};
  if (document.analysis.errors.empty()) {
    if (document.analysis.program.empty()) return;
    document.run = run_bounded(document.analysis.program, *document.input.rows, limits);
    // Nothing else reads the instruction list, and the run stays until the
    // text or the input changes, which analyses the text again.
    std::vector<Instruction>().swap(document.analysis.program);
    return;
  }
  // A program being typed is faulty most of the time: the lines above the
  // first error still have their values.
  const ProgramPrefix prefix =
      program_above_first_error(document.text, document.analysis, document.input.rows->rows.size());
  if (prefix.stop_line == 0) return;
  document.run = run_bounded(prefix.program, *document.input.rows, limits);
  document.run_stop_line = prefix.stop_line;
}

std::optional<InstructionValues> live_values(const Document& document, std::size_t instruction) {
  if (!document.run || document.run->status != BoundedRun::Status::Ran ||
      instruction >= document.run->results.size()) {
    return std::nullopt;
  }
  return document.run->results[instruction];
}

void each_inlay_hint(const Document& document, std::size_t first, std::size_t last,
                     const std::function<void(const InlayHint&)>& each) {
  if (!document.run) return;
  const BoundedRun& run = *document.run;
  const auto& sites = document.analysis.instructions;
  if (run.status == BoundedRun::Status::TooLarge) {
    // One hint, on the first instruction, says why there are no values.
    if (!sites.empty()) {
      each(hint_at_end(document, sites.front().line,
                       teaching::run_too_large(run.work, kLiveWorkLimit)));
    }
    return;
  }
  const std::size_t cores = document.input.rows ? document.input.rows->cores : 0;
  // The sites are in line order: from the first on line `first`.
  const auto from = std::ranges::lower_bound(
      sites, first, {}, [](const InstructionSite& site) { return std::size_t{site.line}; });
  for (auto i = static_cast<std::size_t>(from - sites.begin());
       i < sites.size() && i < run.results.size() && sites[i].line <= last; ++i) {
    each(hint_at_end(document, sites[i].line, teaching::result_values(run.results[i], cores)));
  }
  const std::size_t stop = document.run_stop_line;
  if (stop != 0 && first <= stop && stop <= last) {
    each(hint_at_end(document, stop, teaching::values_stop_here()));
  }
}

std::vector<InlayHint> inlay_hints(const Document& document, std::size_t first, std::size_t last) {
  std::vector<InlayHint> out;
  each_inlay_hint(document, first, last, [&](const InlayHint& hint) { out.push_back(hint); });
  return out;
}

}  // namespace trevalo::lsp
