// Hand-made report data for the table and CSV tests: any vectors and texts,
// without running a machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "report.hpp"
#include "trevalo/vector.hpp"

namespace trevalo::testing {

inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

inline Vector values(std::vector<std::int64_t> list) {
  return Vector::stored(std::move(list));
}

struct Report {
  std::size_t cores = 0;
  std::vector<Vector> inputs;
  std::vector<Vector> results;
  std::vector<std::string> texts;

  [[nodiscard]] ReportData data() const { return {cores, inputs, results, texts}; }
};

}  // namespace trevalo::testing
