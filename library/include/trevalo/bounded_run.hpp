// A run of bounded size for editors and the playground: each instruction's
// first values, the core order after a sort and where a left's or right's
// values came from, or nothing when the run would be larger than the caller
// allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "trevalo/input.hpp"
#include "trevalo/instruction.hpp"

namespace trevalo {

// The work of a run, which every front end bounds: cores × (instructions +
// input rows), saturated at the largest value instead of wrapping.
[[nodiscard]] std::uint64_t run_work(std::uint64_t cores, std::uint64_t instructions,
                                     std::uint64_t rows) noexcept;

// A run of a parsed program that the caller bounds.
struct RunLimits {
  // Largest allowed work (run_work).
  std::size_t max_work = 0;
  // How many leading cores of each result (and of the order) to keep.
  std::size_t values = 0;
};

// What a run kept of one instruction: views into its BoundedRun.
struct InstructionValues {
  std::span<const std::int64_t> first;  // the first min(values, cores) values of its result
  // After a sort: the first min(values, cores) entries of the core order
  // (0-based core numbers); empty for every other instruction.
  std::span<const std::size_t> order;
  // After a left or right: for each of the first min(values, cores) cores,
  // the core whose value it took; empty for every other instruction.
  std::span<const std::size_t> sources;
};

// The kept values of every instruction, in one list rather than one of
// their own each (a long program keeps few values per instruction).
class RunResults {
 public:
  [[nodiscard]] std::size_t size() const noexcept { return moved_.size(); }
  [[nodiscard]] bool empty() const noexcept { return moved_.empty(); }
  [[nodiscard]] InstructionValues operator[](std::size_t instruction) const noexcept;

  // Run by run_bounded: `width` values of each instruction in turn.
  void reserve(std::size_t instructions, std::size_t width);
  void add(std::span<const std::int64_t> first);
  // For the instruction added last: its order or its sources, `width` cores.
  std::span<std::size_t> add_order();
  std::span<std::size_t> add_sources();

 private:
  static constexpr std::uint32_t kNotMoved = 0xFFFF'FFFF;
  static constexpr std::uint32_t kSources = 0x8000'0000;

  std::size_t width_ = 0;
  std::vector<std::int64_t> values_;  // width_ per instruction
  // Per instruction: kNotMoved, or its block of width_ in `cores_`, with
  // kSources set for sources (otherwise an order).
  std::vector<std::uint32_t> moved_;
  std::vector<std::size_t> cores_;
};

struct BoundedRun {
  enum class Status : std::uint8_t {
    Ran,       // `results` holds one entry per instruction
    TooLarge,  // the work is above max_work; nothing ran, `results` empty
  };
  Status status = Status::Ran;
  std::size_t work = 0;  // run_work of the run, saturated at SIZE_MAX
  RunResults results;
};

// Runs `program` (as `parse` gave it for input.rows.size() rows) on the
// machine with `input`, unless that is more work than `limits.max_work`.
// Operands beyond the input's rows are an internal error.
[[nodiscard]] BoundedRun run_bounded(std::span<const Instruction> program, const InputRows& input,
                                     RunLimits limits);

}  // namespace trevalo
