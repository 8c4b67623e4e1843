// The vector machine: a fixed number of cores, the input vectors, one result
// vector per executed instruction, and the core order that "sort" changes and
// "left"/"right" follow. Also the element-wise operators and the selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "trevalo/instruction.hpp"
#include "trevalo/vector.hpp"

namespace trevalo {

// `op` applied position by position, x from `first`, y from `second`.
// Two Uniform operands give a Uniform result; otherwise the result is Stored.
[[nodiscard]] Vector apply(BinaryOp op, const Vector& first, const Vector& second);
// Position i: then_values[i] when condition[i] != 0, else else_values[i]. Always Stored.
[[nodiscard]] Vector select(const Vector& condition, const Vector& then_values,
                            const Vector& else_values);

// The value of `op` for one pair (wrapping arithmetic, x / 0 = 0, MIN / -1 = MIN,
// x % 0 = x % -1 = 0, comparisons give 0 or 1).
[[nodiscard]] std::int64_t apply_scalar(BinaryOp op, std::int64_t x, std::int64_t y) noexcept;

class Machine {
 public:
  // Takes over the rows; each must hold exactly `cores` values (else internal error).
  Machine(std::size_t cores, std::vector<std::vector<std::int64_t>> rows);

  // Executes one instruction and appends its result. Operands naming rows or
  // results that do not exist are an internal error.
  void exec(const Instruction& instruction);

  // A copy of the last result; internal error when nothing has run.
  [[nodiscard]] Vector output() const;

  [[nodiscard]] std::size_t cores() const noexcept { return cores_; }
  [[nodiscard]] std::span<const Vector> inputs() const noexcept { return inputs_; }
  [[nodiscard]] std::span<const Vector> results() const noexcept { return results_; }
  [[nodiscard]] std::span<const std::size_t> order() const noexcept { return order_; }

 private:
  std::size_t cores_;
  std::vector<Vector> inputs_;
  std::vector<Vector> results_;
  std::vector<std::size_t> order_;
  std::optional<Vector> id_cache_;
  bool identity_order_ = true;  // order_ is still 0, 1, ..., cores - 1

  // results_[index]; internal error past the end.
  [[nodiscard]] const Vector& result(std::size_t index) const;
  // Sorts order_ stably by key[core].
  void sort_order(std::span<const std::int64_t> key);
};

}  // namespace trevalo
