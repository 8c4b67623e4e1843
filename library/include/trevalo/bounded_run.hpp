// A run of bounded size for editors and the playground: each instruction's
// first values, the core order after a sort and where a left's or right's
// values came from, or nothing when the run would be larger than the caller
// allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// What a run kept of one instruction.
struct InstructionValues {
  std::vector<std::int64_t> first;  // the first min(values, cores) values of its result
  // After a sort: the first min(values, cores) entries of the core order
  // (0-based core numbers); empty for every other instruction. A view into
  // its BoundedRun.
  std::span<const std::size_t> order;
  // After a left or right: for each of the first min(values, cores) cores,
  // the core whose value it took; empty for every other instruction. A view
  // into its BoundedRun.
  std::span<const std::size_t> sources;
};

// The kept values of every instruction, in one list rather than one of
// their own each, packed: a long program keeps many instructions' values,
// and most values are small or close to the one before (each is kept as its
// difference from the one before, zigzag-coded, 7 bits to a byte).
class RunResults {
 public:
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // How many values of each instruction are kept.
  [[nodiscard]] std::size_t width() const noexcept { return width_; }
  [[nodiscard]] InstructionValues operator[](std::size_t instruction) const;
  // The kept values of `instruction` into `out`, which holds width().
  void read_first(std::size_t instruction, std::span<std::int64_t> out) const noexcept;
  // As in operator[], without the values.
  [[nodiscard]] std::span<const std::size_t> order(std::size_t instruction) const noexcept;
  [[nodiscard]] std::span<const std::size_t> sources(std::size_t instruction) const noexcept;
  // How many instructions have an order or sources.
  [[nodiscard]] std::size_t moved_results() const noexcept { return moved_.size(); }

  // Run by run_bounded: `width` values of each instruction in turn.
  void reserve(std::size_t instructions, std::size_t width);
  void add(std::span<const std::int64_t> first);
  // For the instruction added last: its order or its sources, `width` cores.
  std::span<std::size_t> add_order();
  std::span<std::size_t> add_sources();

 private:
  struct Moved {
    std::size_t instruction;
    bool sources;  // false: an order
  };

  std::size_t width_ = 0;
  // The packed values, width_ per instruction, in blocks of block_size_
  // bytes (taken as they fill, so never copied to grow); an instruction's
  // values lie in one block.
  std::size_t block_size_ = 1;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t used_ = 0;  // bytes of the last block
  std::size_t size_ = 0;
  // Where the values of every stride_-th instruction start (block ×
  // block_size_ + byte); those between are found by reading past the ones
  // before them, at most about 128 values.
  std::size_t stride_ = 1;
  std::vector<std::uint64_t> starts_;
  std::vector<Moved> moved_;        // the sorts, lefts and rights, by instruction
  std::vector<std::size_t> cores_;  // width_ per entry of moved_

  [[nodiscard]] std::uint64_t offset(std::size_t instruction) const noexcept;
  // Where the values after those starting at `at` start.
  [[nodiscard]] std::uint64_t after(std::uint64_t at) const noexcept;
  // The order or sources of `instruction`, empty when it has the other or none.
  [[nodiscard]] std::span<const std::size_t> moved(std::size_t instruction,
                                                   bool sources) const noexcept;
  std::span<std::size_t> add_moved(bool sources);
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
