#include "text.hpp"

#include <cstdint>

#include <unicode/utf8.h>

namespace trevalo::text {
namespace {

// Decodes the code point at `i` and advances `i` past it; an ill-formed
// sequence yields a negative value and `i` moves past its maximal subpart
// (one byte at least), the same subpart that becomes one U+FFFD.
std::int32_t next_code_point(std::string_view bytes, std::int64_t& i) noexcept {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  UChar32 c = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
  U8_NEXT(s, i, length, c);
#pragma GCC diagnostic pop
  return c;
}

}  // namespace

FirstChar first_char(std::string_view bytes) noexcept {
  if (bytes.empty()) {
    return {.length = 0, .valid = true};
  }
  std::int64_t end = 0;
  const bool valid = next_code_point(bytes, end) >= 0;
  return {.length = static_cast<std::size_t>(end), .valid = valid};
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  const auto length = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t i = 0; i < length;) {
    // ASCII runs are the common case; skip them without decoding.
    if (static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]) < 0x80) {
      ++i;
      continue;
    }
    if (next_code_point(bytes, i) < 0) {
      return false;
    }
  }
  return true;
}

std::string to_lossy_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) {
    return std::string(bytes);
  }
  std::string result;
  result.reserve(bytes.size() + 8);
  const auto length = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t i = 0; i < length;) {
    const std::int64_t start = i;
    if (next_code_point(bytes, i) < 0) {
      result.append(kReplacementChar);
    } else {
      result.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return result;
}

}  // namespace trevalo::text
