// Which input cells a value was computed from: the program is straight-line
// and every operand names an earlier result, so the cells of one core's value
// follow from the operands, through the cores that left and right took values
// from. Small runs only (a failed case a student can read cell by cell).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "trevalo/input.hpp"
#include "trevalo/instruction.hpp"

namespace trevalo {

// The most cores a run may have for its sources to be traced.
inline constexpr std::size_t kMaxTracedCores = 64;

// One input cell: a 0-based row and core.
struct InputCell {
  std::size_t row = 0;
  std::size_t core = 0;
  friend bool operator==(const InputCell&, const InputCell&) = default;
};

// The input cells the last result's value on `core` was computed from, by
// row and then core; nullopt for an empty program, a core out of range or a
// run of more than kMaxTracedCores cores. Time and memory: instructions × cores.
[[nodiscard]] std::optional<std::vector<InputCell>> last_value_sources(
    std::span<const Instruction> program, const InputRows& input, std::size_t core);

// The Czech sentence of those cells: "hodnota jádra 3 vznikla ze vstupu 1
// (jádra 0–3)", or that the value reads no input.
[[nodiscard]] std::string sources_text(std::size_t core, const std::vector<InputCell>& cells);

}  // namespace trevalo
