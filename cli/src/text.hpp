// Text helpers of the command-line program: UTF-8 validation, lossy
// conversion for messages, and display widths for the table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trevalo::text {

[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

// `bytes` with every maximal invalid subsequence replaced by one U+FFFD.
[[nodiscard]] std::string to_lossy_utf8(std::string_view bytes);

// Terminal columns of `text`: SGR sequences and C0/C1 controls count 0, East
// Asian wide and fullwidth characters 2, combining and other zero-width
// characters 0, everything else 1.
[[nodiscard]] std::size_t display_width(std::string_view text);

}  // namespace trevalo::text
