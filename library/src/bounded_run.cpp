#include "trevalo/bounded_run.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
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

namespace {

// Zigzag: small differences of either sign become small unsigned numbers.
constexpr std::uint64_t zigzag(std::uint64_t difference) noexcept {
  return (difference << 1) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(difference) >> 63);
}
constexpr std::uint64_t unzigzag(std::uint64_t coded) noexcept {
  return (coded >> 1) ^ (~(coded & 1) + 1);
}

// The bytes of `coded`, 7 bits to a byte.
constexpr std::size_t packed_size(std::uint64_t coded) noexcept {
  return (static_cast<std::size_t>(std::bit_width(coded | 1)) + 6) / 7;
}

// Each value is kept as its difference from a prediction: the value before
// it, or (for a result that grows by a step from core to core, as anything
// computed from "id" does) the line through the two before it. Wrapping,
// so that every value comes back exactly.
enum class Predict : std::uint8_t { Previous, Line };
constexpr std::uint64_t predicted(Predict how, std::span<const std::uint64_t> before) noexcept {
  const std::size_t k = before.size();
  if (k == 0) return 0;
  if (how == Predict::Previous || k == 1) return before[k - 1];
  return 2 * before[k - 1] - before[k - 2];
}

// From 3 values on the predictions differ, and a byte says which one is used.
constexpr std::size_t kPredictedFrom = 3;

// The most bytes one instruction's values take: 10 a value (64 bits, 7 to a
// byte), and the predictor's.
constexpr std::size_t max_bytes(std::size_t width) noexcept {
  return width * 10 + 1;
}

}  // namespace

std::uint64_t RunResults::after(std::uint64_t at) const noexcept {
  const std::uint64_t block = at / block_size_;
  const std::uint8_t* const bytes = blocks_[static_cast<std::size_t>(block)].get();
  auto byte = static_cast<std::size_t>(at % block_size_);
  if (width_ >= kPredictedFrom) ++byte;
  for (std::size_t k = 0; k < width_; ++k) {
    while ((bytes[byte++] & 0x80U) != 0) {
    }
  }
  // As add() does: what does not fit in the rest of a block starts the next.
  if (block_size_ - byte < max_bytes(width_)) return (block + 1) * block_size_;
  return block * block_size_ + byte;
}

std::uint64_t RunResults::offset(std::size_t instruction) const noexcept {
  std::uint64_t at = starts_[instruction / stride_];
  for (std::size_t k = instruction - instruction % stride_; k < instruction; ++k) at = after(at);
  return at;
}

void RunResults::read_first(std::size_t instruction, std::span<std::int64_t> out) const noexcept {
  const std::uint64_t at = offset(instruction);
  const std::uint8_t* byte =
      blocks_[static_cast<std::size_t>(at / block_size_)].get() + at % block_size_;
  const Predict how = width_ >= kPredictedFrom ? static_cast<Predict>(*byte++) : Predict::Previous;
  const std::span<std::uint64_t> values(reinterpret_cast<std::uint64_t*>(out.data()), width_);
  for (std::size_t k = 0; k < width_; ++k) {
    std::uint64_t coded = *byte & 0x7FU;
    for (unsigned shift = 7; (*byte++ & 0x80U) != 0; shift += 7) {
      coded |= std::uint64_t{*byte & 0x7FU} << shift;
    }
    values[k] = predicted(how, values.first(k)) + unzigzag(coded);
  }
}

std::span<const std::size_t> RunResults::moved(std::size_t instruction,
                                               bool sources) const noexcept {
  const auto found = std::ranges::lower_bound(moved_, instruction, {}, &Moved::instruction);
  if (found == moved_.end() || found->instruction != instruction || found->sources != sources)
    return {};
  const auto block = static_cast<std::size_t>(found - moved_.begin());
  return std::span(cores_).subspan(block * width_, width_);
}

std::span<const std::size_t> RunResults::order(std::size_t instruction) const noexcept {
  return moved(instruction, false);
}

std::span<const std::size_t> RunResults::sources(std::size_t instruction) const noexcept {
  return moved(instruction, true);
}

InstructionValues RunResults::operator[](std::size_t instruction) const {
  InstructionValues out{.first = std::vector<std::int64_t>(width_),
                        .order = order(instruction),
                        .sources = sources(instruction)};
  read_first(instruction, out.first);
  return out;
}


void RunResults::reserve(std::size_t instructions, std::size_t width) {
  width_ = width;
  stride_ = std::max<std::size_t>(1, 128 / std::max<std::size_t>(1, width));
  starts_.reserve((instructions + stride_ - 1) / stride_);
  // Blocks of 64 KiB (a short run's smaller), at least eight instructions'
  // most so that little of one is left over when the next does not fit.
  const std::size_t most = max_bytes(width);
  block_size_ = std::max({std::size_t{1}, 8 * most,
                          std::min(std::size_t{64} << 10, instructions * width * 2 + most)});
}

void RunResults::add(std::span<const std::int64_t> first) {
  if (first.size() != width_) internal_error("a result of another width in a bounded run");
  if (blocks_.empty() || block_size_ - used_ < max_bytes(width_)) {
    blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(block_size_));
    used_ = 0;
  }
  const std::uint64_t start = std::uint64_t{blocks_.size() - 1} * block_size_ + used_;
  if (size_ % stride_ == 0) starts_.push_back(start);
  ++size_;
  std::uint8_t* const block = blocks_.back().get();
  const std::span<const std::uint64_t> values(
      reinterpret_cast<const std::uint64_t*>(first.data()), first.size());
  const auto coded = [&](Predict how, std::size_t k) {
    return zigzag(values[k] - predicted(how, values.first(k)));
  };
  Predict how = Predict::Previous;
  if (width_ >= kPredictedFrom) {
    std::size_t by_previous = 0;
    std::size_t by_line = 0;
    for (std::size_t k = 0; k < width_; ++k) {
      by_previous += packed_size(coded(Predict::Previous, k));
      by_line += packed_size(coded(Predict::Line, k));
    }
    if (by_line < by_previous) how = Predict::Line;
    block[used_++] = static_cast<std::uint8_t>(how);
  }
  for (std::size_t k = 0; k < width_; ++k) {
    std::uint64_t bits = coded(how, k);
    while (bits >= 0x80U) {
      block[used_++] = static_cast<std::uint8_t>(bits | 0x80U);
      bits >>= 7;
    }
    block[used_++] = static_cast<std::uint8_t>(bits);
  }
}

std::span<std::size_t> RunResults::add_moved(bool sources) {
  moved_.push_back({.instruction = size_ - 1, .sources = sources});
  cores_.resize(cores_.size() + width_);
  return std::span(cores_).last(width_);
}

std::span<std::size_t> RunResults::add_order() {
  return add_moved(false);
}

std::span<std::size_t> RunResults::add_sources() {
  return add_moved(true);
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
  // Where each shown core stands in the order: known from the last sort on
  // (one pass over the order then, none while it is the initial one), so a
  // left or right costs the shown cores only.
  std::vector<std::size_t> positions;
  bool positions_known = false;
  for (const Instruction& instruction : program) {
    machine.exec(instruction);
    const Vector& result = machine.last();
    for (std::size_t core = 0; core < shown; ++core) first[core] = result[core];
    run.results.add(first);
    if (kind_of(instruction) == InstructionKind::Sort) {
      const auto order = machine.order().first(shown);
      std::ranges::copy(order, run.results.add_order().begin());
      positions_known = false;
    } else if (kind_of(instruction) == InstructionKind::Rotate && shown > 0) {
      const std::size_t n = input.cores;
      const bool identity = machine.identity_order();
      if (!positions_known) {
        positions.resize(shown);
        if (identity) {
          std::iota(positions.begin(), positions.end(), std::size_t{0});
        } else {
          const auto order = machine.order();
          for (std::size_t position = 0; position < n; ++position) {
            if (order[position] < shown) positions[order[position]] = position;
          }
        }
        positions_known = true;
      }
      // Each shown core's neighbour in the order.
      const Side side = std::get<Rotate>(instruction).side;
      const std::span<const std::size_t> order =
          identity ? std::span<const std::size_t>() : machine.order();
      const std::span<std::size_t> sources = run.results.add_sources();
      for (std::size_t core = 0; core < shown; ++core) {
        const std::size_t from = rotation_source(side, positions[core], n);
        sources[core] = identity ? from : order[from];
      }
    }
  }
  return run;
}

}  // namespace trevalo
