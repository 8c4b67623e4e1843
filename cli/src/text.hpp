// Text helpers of the command-line program: UTF-8 validation and lossy
// conversion for messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trevalo::text {

[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

// `bytes` with every maximal invalid subsequence replaced by one U+FFFD.
[[nodiscard]] std::string to_lossy_utf8(std::string_view bytes);

}  // namespace trevalo::text
