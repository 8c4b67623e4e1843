// The vector machine: a fixed number of cores, the input vectors, one result
// vector per executed instruction, and the core order that "sort" changes and
// "left"/"right" follow. Given the program's lifetimes it lets go of values no
// later instruction reads. Also the element-wise operators and the selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "trevalo/instruction.hpp"
#include "trevalo/lifetime.hpp"
#include "trevalo/vector.hpp"

namespace trevalo {

// `op` applied position by position, x from `first`, y from `second`.
// Two Uniform operands give a Uniform result; otherwise the result is Stored,
// its array lent by `pool` when one is given.
[[nodiscard]] Vector apply(BinaryOp op, const Vector& first, const Vector& second,
                           ArrayPool* pool = nullptr);
// The same as apply, the result written over the array of `spent`, the first
// operand when `spent_first`, else the second: one array less in use, and one
// less to read and write. `spent` must be its array's only holder and `other`
// Uniform or of the same length (else internal error).
[[nodiscard]] Vector apply_over(BinaryOp op, Vector spent, bool spent_first, const Vector& other);

// Position i: then_values[i] when condition[i] != 0, else else_values[i]. Always
// Stored, its array lent by `pool` when one is given.
[[nodiscard]] Vector select(const Vector& condition, const Vector& then_values,
                            const Vector& else_values, ArrayPool* pool = nullptr);

// The value of `op` for one pair (wrapping arithmetic, x / 0 = 0, MIN / -1 = MIN,
// x % 0 = x % -1 = 0, comparisons give 0 or 1).
[[nodiscard]] std::int64_t apply_scalar(BinaryOp op, std::int64_t x, std::int64_t y) noexcept;

// The rotation along the core order, once for the machine and for what the
// editors show: on "left" the core at position `position` of an order of `n`
// (> 0) positions takes the value of the core at the position before it, the
// first that of the last; on "right" that of the core after it, the last
// that of the first. Returns that position.
[[nodiscard]] constexpr std::size_t rotation_source(Side side, std::size_t position,
                                                    std::size_t n) noexcept {
  if (side == Side::Left) return position == 0 ? n - 1 : position - 1;
  return position + 1 == n ? 0 : position + 1;
}

class Machine {
 public:
  // Takes over the rows; each must hold exactly `cores` values (else internal
  // error). Every row and result stays until the machine goes.
  Machine(std::size_t cores, std::vector<std::vector<std::int64_t>> rows);
  // The same, but every result, row and the vector all "id"s share is let go
  // of as soon as `lifetimes` says no later instruction reads it: rows nothing
  // reads just before the first instruction runs, and what
  // `lifetimes.after(k)` lists just before the next one, so that every row
  // is there until the run starts and result k until the next exec; only an
  // operator's operand that it reads last and that alone holds an array goes
  // as it runs, the result written over it. Such a machine keeps only the
  // results still needed. Running more instructions than `lifetimes` covers
  // is an internal error.
  Machine(std::size_t cores, std::vector<std::vector<std::int64_t>> rows, Lifetimes lifetimes);

  // Executes one instruction and appends its result. Operands naming rows or
  // results that do not exist or were let go of are an internal error.
  void exec(const Instruction& instruction);

  // The result of the last instruction; internal error when nothing has run.
  [[nodiscard]] const Vector& last() const;
  // A copy of the last result; internal error when nothing has run.
  [[nodiscard]] Vector output() const { return last(); }
  // The number of instructions executed.
  [[nodiscard]] std::size_t steps() const noexcept { return steps_; }
  // False for a result that was let go of (or does not exist yet).
  [[nodiscard]] bool holds_result(std::size_t index) const noexcept;

  [[nodiscard]] std::size_t cores() const noexcept { return cores_; }
  // What was let go of is left as an empty vector.
  [[nodiscard]] std::span<const Vector> inputs() const noexcept { return inputs_; }
  // Every result in order, of a machine without lifetimes (which keeps them
  // all); internal error for one that lets go of them.
  [[nodiscard]] std::span<const Vector> results() const;
  // The core order.
  [[nodiscard]] std::span<const std::size_t> order() const;
  // True while the order is 0, 1, ..., cores - 1 (then order() need not be
  // written out to be known).
  [[nodiscard]] bool identity_order() const noexcept { return identity_order_; }
  // Arrays of results that are still held, by the machine or by copies of its
  // vectors elsewhere (input rows not counted): what the results cost now.
  [[nodiscard]] std::size_t arrays_in_use() const noexcept { return pool_.in_use(); }

 private:
  std::size_t cores_;
  ArrayPool pool_;  // lends the arrays of results
  std::vector<Vector> inputs_;
  // Without lifetimes every result, in order. With them, the results still
  // needed, each in a place given up by one let go of (so this list is as long
  // as the most results held at once, not as the program).
  std::vector<Vector> results_;
  std::size_t steps_ = 0;
  // Empty (only reserved) until the first sort of a Stored key, so a run
  // without one never pays for it; order() fills in the initial order.
  mutable std::vector<std::size_t> order_;
  std::optional<Vector> id_cache_;
  bool identity_order_ = true;  // the order is still 0, 1, ..., cores - 1
  std::optional<Lifetimes> lifetimes_;
  static constexpr std::uint32_t kLetGo = 0xFFFF'FFFF;
  std::vector<std::uint32_t> place_of_;     // with lifetimes: per result, in results_, or kLetGo
  std::vector<std::uint32_t> free_places_;  // places in results_ of results let go of
  StepReleases pending_;                    // what goes before the next instruction
  std::vector<bool> released_rows_;
  std::vector<bool> pooled_;  // per result: its array is lent by pool_

  // Result `index`, taken out and let go of now, when the instruction about
  // to run is its last reader, `other` is its other operand, and it alone
  // holds an array of the pool: the new result is written over it. nullopt
  // otherwise (also without lifetimes).
  std::optional<Vector> take_spent(std::size_t index, std::size_t other);

  // results_[index]; internal error past the end or when let go of.
  [[nodiscard]] const Vector& result(std::size_t index) const;
  // Lets go of what the last instruction left to go (pending_).
  void release_pending();
  // Sorts order_ stably by key[core].
  void sort_order(std::span<const std::int64_t> key);
};

}  // namespace trevalo
