#include "trevalo/bounded_run.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "trevalo/internal_error.hpp"
#include "trevalo/lifetime.hpp"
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

InstructionValues RunResults::operator[](std::size_t instruction) const noexcept {
  InstructionValues out{.first = std::span(values_).subspan(instruction * width_, width_),
                        .order = {},
                        .sources = {}};
  const std::uint32_t moved = moved_[instruction];
  if (moved == kNotMoved) return out;
  const std::span<const std::size_t> cores =
      std::span(cores_).subspan(std::size_t{moved & ~kSources} * width_, width_);
  ((moved & kSources) != 0 ? out.sources : out.order) = cores;
  return out;
}

void RunResults::reserve(std::size_t instructions, std::size_t width) {
  width_ = width;
  values_.reserve(instructions * width);
  moved_.reserve(instructions);
}

void RunResults::add(std::span<const std::int64_t> first) {
  if (first.size() != width_) internal_error("a result of another width in a bounded run");
  values_.insert(values_.end(), first.begin(), first.end());
  moved_.push_back(kNotMoved);
}

std::span<std::size_t> RunResults::add_order() {
  const std::size_t block = width_ == 0 ? 0 : cores_.size() / width_;
  moved_.back() = static_cast<std::uint32_t>(block);
  cores_.resize(cores_.size() + width_);
  return std::span(cores_).last(width_);
}

std::span<std::size_t> RunResults::add_sources() {
  const std::span<std::size_t> out = add_order();
  moved_.back() |= kSources;
  return out;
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

  // Only the first values of each result are kept: the machine lets go of a
  // result once nothing later reads it.
  Machine machine(input.cores, input.rows, Lifetimes::of(program, input.rows.size()));
  const std::size_t shown = std::min(limits.values, input.cores);
  run.results.reserve(program.size(), shown);
  std::vector<std::int64_t> first(shown);
  for (const Instruction& instruction : program) {
    machine.exec(instruction);
    const Vector& result = machine.results().back();
    for (std::size_t core = 0; core < shown; ++core) first[core] = result[core];
    run.results.add(first);
    if (kind_of(instruction) == InstructionKind::Sort) {
      const auto order = machine.order().first(shown);
      std::ranges::copy(order, run.results.add_order().begin());
    } else if (kind_of(instruction) == InstructionKind::Rotate && shown > 0) {
      // Where each shown core stands in the order, and so its neighbour there
      // (one pass over the order; the shown cores are few).
      const auto order = machine.order();
      const std::size_t n = order.size();
      const Side side = std::get<Rotate>(instruction).side;
      const std::span<std::size_t> sources = run.results.add_sources();
      for (std::size_t position = 0; position < n; ++position) {
        const std::size_t core = order[position];
        if (core >= shown) continue;
        sources[core] = order[rotation_source(side, position, n)];
      }
    }
  }
  return run;
}

}  // namespace trevalo
