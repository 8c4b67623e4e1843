// Near misses: the names a mistyped word was probably meant to be, for the
// suggestions of the analysis ("did you mean").
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevalo {

// The candidates closest to `word` by edit distance over code points, if
// close enough to be a likely typo (at most 1 edit for words of up to 3 code
// points, 2 for longer ones); all ties, in candidate order, without repeats.
// Never `word` itself.
[[nodiscard]] std::vector<std::string_view> closest_names(
    std::string_view word, std::span<const std::string_view> candidates);

// The most work one analysis spends on near misses, in bytes of candidate
// names looked at: the errors in text order take suggestions until it is spent.
inline constexpr std::size_t kNearMissWork = std::size_t{1} << 22;

// For each error of `source` read with every input row there (as an
// exercise's check reads it), in order, the question what it was probably
// meant as (teaching::near_misses; empty for none).
[[nodiscard]] std::vector<std::string> error_near_misses(std::string_view source);

}  // namespace trevalo
