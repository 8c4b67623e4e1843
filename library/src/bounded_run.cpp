#include "trevalo/bounded_run.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "trevalo/machine.hpp"

namespace trevalo {

std::uint64_t run_work(std::uint64_t cores, std::uint64_t instructions,
                       std::uint64_t rows) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t work = 0;
  if (instructions > kMax - rows || __builtin_mul_overflow(cores, instructions + rows, &work))
    return kMax;
  return work;
}

BoundedRun run_bounded(std::span<const Instruction> program, const InputRows& input,
                       RunLimits limits) {
  BoundedRun run;
  run.work = static_cast<std::size_t>(
      std::min<std::uint64_t>(run_work(input.cores, program.size(), input.rows.size()),
                              std::numeric_limits<std::size_t>::max()));
  if (run.work > limits.max_work) {
    run.status = BoundedRun::Status::TooLarge;
    return run;
  }

  Machine machine(input.cores, input.rows);
  const std::size_t shown = std::min(limits.values, input.cores);
  run.results.reserve(program.size());
  for (const Instruction& instruction : program) {
    machine.exec(instruction);
    const Vector& result = machine.results().back();
    InstructionValues values;
    values.first.reserve(shown);
    for (std::size_t core = 0; core < shown; ++core) {
      values.first.push_back(result[core]);
    }
    if (kind_of(instruction) == InstructionKind::Sort) {
      const auto order = machine.order().first(shown);
      values.order.assign(order.begin(), order.end());
    } else if (kind_of(instruction) == InstructionKind::Rotate && shown > 0) {
      // Where each shown core stands in the order, and so its neighbour there
      // (one pass over the order; the shown cores are few).
      const auto order = machine.order();
      const std::size_t n = order.size();
      const Side side = std::get<Rotate>(instruction).side;
      values.sources.resize(shown);
      for (std::size_t position = 0; position < n; ++position) {
        const std::size_t core = order[position];
        if (core >= shown) continue;
        values.sources[core] = order[rotation_source(side, position, n)];
      }
    }
    run.results.push_back(std::move(values));
  }
  return run;
}

}  // namespace trevalo
