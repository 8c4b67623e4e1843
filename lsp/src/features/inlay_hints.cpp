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

std::vector<InlayHint> inlay_hints(const Document& document, std::size_t first, std::size_t last) {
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
    out.push_back(hint_at_end(document, line, teaching::result_values(run.results[i], cores)));
  }
  const std::size_t stop = document.run_stop_line;
  if (stop != 0 && first <= stop && stop <= last) {
    out.push_back(hint_at_end(document, stop, teaching::values_stop_here()));
  }
  return out;
}

}  // namespace trevalo::lsp
