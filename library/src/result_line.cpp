/*
 * Appends a vector's values to a string as decimal numbers with one space between them and nothing
 * after the last. A uniform vector's number is converted once and its text repeated.
 */
#include "trevalo/result_line.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>

namespace trevalo {

void append_result_line(std::string& out, const Vector& result) {
  char digits[24];
  const auto append_value = [&](std::int64_t value) {
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
  };
  if (result.is_uniform()) {
    if (result.size() == 0) return;
    const std::size_t start = out.size();
    append_value(result.uniform_value());
    const std::size_t length = out.size() - start;
    // For 42 repeated three times, length is 2, so this reserves 3 * 2 = 6 more bytes for " 42
    // 42".
    out.reserve(out.size() + (length + 1) * (result.size() - 1));
    for (std::size_t i = 1; i < result.size(); ++i) {
      out.push_back(' ');
      out.append(out, start, length);
    }
    return;
  }
  const auto values = result.stored_values();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back(' ');
    append_value(values[i]);
  }
}

}  // namespace trevalo
