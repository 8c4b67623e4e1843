// What the two reports (the result table and the CSV report) read of a
// finished run: the core count, the input vectors, the result vectors and the
// report text of every instruction.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "trevalo/machine.hpp"
#include "trevalo/vector.hpp"

namespace trevalo {

struct ReportData {
  std::size_t cores = 0;
  std::span<const Vector> inputs;   // every vector holds `cores` values
  std::span<const Vector> results;  // likewise
  std::span<const std::string> texts;

  // The machine's inputs and results with the texts of its instructions.
  [[nodiscard]] static ReportData of(const Machine& machine,
                                     std::span<const std::string> texts) noexcept {
    return {machine.cores(), machine.inputs(), machine.results(), texts};
  }

  // The number of result rows: results that have a text (and texts that have
  // a result); in a finished run both counts are the number of instructions.
  [[nodiscard]] std::size_t result_rows() const noexcept {
    return std::min(results.size(), texts.size());
  }
};

}  // namespace trevalo
