// How long a run needs each of its values, worked out from the program before
// it runs. A result or an input row that no later instruction reads can go; a
// machine given these lifetimes lets go of it, so its memory grows with what is
// still needed rather than with the length of the program. Also the largest
// number of value arrays such a run holds at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "trevalo/instruction.hpp"

namespace trevalo {

// One thing a machine holds that the run stops needing.
struct Release {
  enum class Kind : std::uint8_t {
    Result,  // the result with instruction index `index`
    Row,     // the input vector with row index `index`
    Id,      // the vector that every "id" shares (`index` is 0)
  };
  Kind kind;
  std::size_t index;

  friend bool operator==(const Release&, const Release&) = default;
};

// What goes once one step has run: the results its instruction read for the
// last time, its own result when nothing reads it, the row it read for the
// last time and the vector every "id" shares. Results first, by index.
class StepReleases {
 public:
  [[nodiscard]] const Release* begin() const noexcept { return items_.data(); }
  [[nodiscard]] const Release* end() const noexcept { return items_.data() + count_; }
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  void add(Release release) noexcept { items_[count_++] = release; }

 private:
  std::array<Release, 6> items_{};
  std::uint8_t count_ = 0;
};

class Lifetimes {
 public:
  // The lifetimes of `program` run with `rows` input rows. Every operand must
  // name an earlier result or a row below `rows`, as the parser guarantees
  // (else internal error).
  [[nodiscard]] static Lifetimes of(std::span<const Instruction> program, std::size_t rows);

  // The number of instructions of the program.
  [[nodiscard]] std::size_t steps() const noexcept { return result_end_.size(); }

  // The rows that no instruction reads, which can go before the first step.
  [[nodiscard]] std::vector<std::size_t> unread_rows() const;
  // What no instruction after `step` reads, to be let go once `step` has run
  // `instruction` (the program's instruction `step`): a result after its last
  // reader (a result nothing reads after its own step), a row after its last
  // "input", the shared "id" vector after the last "id". What goes after a
  // step is always something that step read or made, so only the step's own
  // instruction is looked at. The last result never goes. `step` at or past
  // steps() is an internal error.
  [[nodiscard]] StepReleases after(std::size_t step, const Instruction& instruction) const;
  // What goes just before `step` of `program` runs: unread_rows() before step
  // 0, after(step - 1) otherwise. `step` at or past steps() is an internal error.
  [[nodiscard]] std::vector<Release> before(std::size_t step,
                                            std::span<const Instruction> program) const;

  // The largest number of result arrays alive at once when `program`, the one
  // these lifetimes were made from, runs letting go as above: "const" results
  // and results computed from constants alone have no array, copies ("copy",
  // "sort", every "id") share one, and copies of input rows are counted with
  // the rows, not here. A program of another length is an internal error.
  [[nodiscard]] std::size_t peak_arrays(std::span<const Instruction> program) const;

 private:
  // Per result, the step before which it goes; steps() (after the last) is
  // never. 32 bits, as a program of 2^32 instructions cannot be held anyway.
  std::vector<std::uint32_t> result_end_;
  std::vector<std::size_t> row_end_;  // per row, likewise; 0 when nothing reads it
  std::size_t id_end_ = 0;            // likewise for the "id" vector
};

}  // namespace trevalo
