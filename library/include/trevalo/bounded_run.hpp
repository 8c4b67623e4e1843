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

struct InstructionValues {
  std::vector<std::int64_t> first;  // the first min(values, cores) values of its result
  // After a sort: the first min(values, cores) entries of the core order
  // (0-based core numbers); empty for every other instruction.
  std::vector<std::size_t> order;
  // After a left or right: for each of the first min(values, cores) cores,
  // the core whose value it took; empty for every other instruction.
  std::vector<std::size_t> sources;
};

struct BoundedRun {
  enum class Status : std::uint8_t {
    Ran,       // `results` holds one entry per instruction
    TooLarge,  // the work is above max_work; nothing ran, `results` empty
  };
  Status status = Status::Ran;
  std::size_t work = 0;  // run_work of the run, saturated at SIZE_MAX
  std::vector<InstructionValues> results;
};

// Runs `program` (as `parse` gave it for input.rows.size() rows) on the
// machine with `input`, unless that is more work than `limits.max_work`.
// Operands beyond the input's rows are an internal error.
[[nodiscard]] BoundedRun run_bounded(std::span<const Instruction> program, const InputRows& input,
                                     RunLimits limits);

}  // namespace trevalo
