// How long a run needs each of its values, worked out from the program before
// it runs. A result or an input row that no later instruction reads can go; a
// machine given these lifetimes lets go of it, so its memory grows with what is
// still needed rather than with the length of the program. Also the largest
// number of value arrays such a run holds at once.
#pragma once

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

class Lifetimes {
 public:
  // The lifetimes of `program` run with `rows` input rows. Every operand must
  // name an earlier result or a row below `rows`, as the parser guarantees
  // (else internal error).
  [[nodiscard]] static Lifetimes of(std::span<const Instruction> program, std::size_t rows);

  // The number of instructions of the program.
  [[nodiscard]] std::size_t steps() const noexcept { return starts_.size() - 1; }

  // What no instruction from `step` on reads, to be let go just before `step`
  // runs: a result after its last reader (a result nothing reads after its own
  // step), a row after its last "input" (a row nothing reads before step 0),
  // the shared "id" vector after the last "id". The last result never goes.
  // `step` at or past steps() is an internal error.
  [[nodiscard]] std::span<const Release> before(std::size_t step) const;

  // The largest number of result arrays alive at once when `program`, the one
  // these lifetimes were made from, runs letting go as above: "const" results
  // and results computed from constants alone have no array, copies ("copy",
  // "sort", every "id") share one, and copies of input rows are counted with
  // the rows, not here. A program of another length is an internal error.
  [[nodiscard]] std::size_t peak_arrays(std::span<const Instruction> program) const;

 private:
  std::vector<Release> releases_;          // in step order
  std::vector<std::size_t> starts_ = {0};  // step k's releases: [starts_[k], starts_[k + 1])
};

}  // namespace trevalo
