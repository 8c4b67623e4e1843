// Sorted, disjoint ranges of code points, the form in which the generated
// Unicode property tables (unicode_tables.hpp) are stored, and their lookup.
#pragma once

#include <algorithm>
#include <span>

namespace trevalo::unicode {

// The code points first..last, both included.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// True when `c` lies in one of `ranges`, which are sorted and disjoint; a
// binary search, usable in constant expressions.
[[nodiscard]] constexpr bool contains(std::span<const CodePointRange> ranges, char32_t c) noexcept {
  const auto* found = std::lower_bound(
      ranges.data(), ranges.data() + ranges.size(), c,
      [](const CodePointRange& range, char32_t value) { return range.last < value; });
  return found != ranges.data() + ranges.size() && found->first <= c;
}

}  // namespace trevalo::unicode
