#include "trevalo/value_sources.hpp"

#include <algorithm>
#include <limits>
#include <variant>

#include "trevalo/bounded_run.hpp"
#include "trevalo/overloaded.hpp"

namespace trevalo {

std::optional<std::vector<InputCell>> last_value_sources(std::span<const Instruction> program,
                                                         const InputRows& input, std::size_t core) {
  const std::size_t cores = input.cores;
  if (program.empty() || core >= cores || cores > kMaxTracedCores) return std::nullopt;
  // The cores each left and right took their values from, in the run's order.
  const BoundedRun run =
      run_bounded(program, input,
                  RunLimits{.max_work = std::numeric_limits<std::size_t>::max(), .values = cores});
  if (run.status != BoundedRun::Status::Ran) return std::nullopt;

  // One bit a core per instruction: the (instruction, core) pairs the value
  // depends on, walked back from the last instruction once each.
  std::vector<std::uint64_t> seen(program.size(), 0);
  std::vector<std::pair<std::size_t, std::size_t>> pending{{program.size() - 1, core}};
  std::vector<std::uint64_t> cells(input.rows.size(), 0);
  const auto visit = [&](std::size_t instruction, std::size_t at) {
    const std::uint64_t bit = std::uint64_t{1} << at;
    if ((seen[instruction] & bit) != 0) return;
    seen[instruction] |= bit;
    pending.emplace_back(instruction, at);
  };
  seen[program.size() - 1] = std::uint64_t{1} << core;
  while (!pending.empty()) {
    const auto [instruction, at] = pending.back();
    pending.pop_back();
    std::visit(Overloaded{
                   [](const Const&) {},
                   [](const Id&) {},
                   [&](const Input& in) {
                     if (in.row < cells.size()) cells[in.row] |= std::uint64_t{1} << at;
                   },
                   [&](const Copy& c) { visit(c.source, at); },
                   [&](const Operator& o) {
                     visit(o.left, at);
                     visit(o.right, at);
                   },
                   [&](const If& i) {
                     visit(i.first, at);
                     visit(i.second, at);
                     visit(i.third, at);
                   },
                   [&](const Rotate& r) { visit(r.source, run.results.sources(instruction)[at]); },
                   [&](const Sort& s) { visit(s.source, at); },
               },
               program[instruction]);
  }
  std::vector<InputCell> out;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    for (std::size_t at = 0; at < cores; ++at) {
      if ((cells[row] >> at & 1U) != 0) out.push_back(InputCell{.row = row, .core = at});
    }
  }
  return out;
}

std::string sources_text(std::size_t core, const std::vector<InputCell>& cells) {
  std::string out = "hodnota jádra " + std::to_string(core);
  if (cells.empty()) return out + " nezávisí na vstupu";
  out += " vznikla ze ";
  std::size_t k = 0;
  bool first_row = true;
  while (k < cells.size()) {
    const std::size_t row = cells[k].row;
    std::string cores;
    std::size_t count = 0;
    // Runs of neighbouring cores as "a–b".
    while (k < cells.size() && cells[k].row == row) {
      std::size_t end = k;
      while (end + 1 < cells.size() && cells[end + 1].row == row &&
             cells[end + 1].core == cells[end].core + 1) {
        ++end;
      }
      if (!cores.empty()) cores += ", ";
      cores += std::to_string(cells[k].core);
      if (end > k) cores += (end == k + 1 ? ", " : "–") + std::to_string(cells[end].core);
      count += end - k + 1;
      k = end + 1;
    }
    if (!first_row) out += "; ";
    first_row = false;
    out +=
        "vstupu " + std::to_string(row + 1) + (count == 1 ? " (jádro " : " (jádra ") + cores + ")";
  }
  return out;
}

}  // namespace trevalo
