// Text helpers of the command-line program: UTF-8 validation and lossy
// conversion for messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "trevalo/unicode.hpp"

namespace trevalo::text {

// U+FFFD REPLACEMENT CHARACTER, which stands for invalid sequences.
inline constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

// The first character of `bytes`: its length in bytes and whether it is
// valid; an invalid one is the maximal invalid subsequence there (one byte at
// least), which counts as one U+FFFD. {0, true} for empty `bytes`.
struct FirstChar {
  std::size_t length;
  bool valid;
};
[[nodiscard]] FirstChar first_char(std::string_view bytes) noexcept;

// The library's validator, under the name the driver's callers know.
using unicode::is_valid_utf8;

// `bytes` with every maximal invalid subsequence replaced by one U+FFFD.
[[nodiscard]] std::string to_lossy_utf8(std::string_view bytes);

}  // namespace trevalo::text
