#include "text.hpp"

#include <cstdint>
#include <cstring>

#include "trevalo/unicode.hpp"

namespace trevalo::text {

using unicode::decode_strict;
using unicode::kIllFormed;

FirstChar first_char(std::string_view bytes) noexcept {
  if (bytes.empty()) {
    return {.length = 0, .valid = true};
  }
  std::size_t end = 0;
  const bool valid = decode_strict(bytes, end) != kIllFormed;
  return {.length = end, .valid = valid};
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  for (std::size_t i = 0; i < bytes.size();) {
    // ASCII runs are the common case; skip them without decoding, 16 bytes at
    // a time while no byte has its high bit set.
    while (bytes.size() - i >= 16) {
      std::uint64_t words[2];
      std::memcpy(words, bytes.data() + i, sizeof words);
      if (((words[0] | words[1]) & 0x8080808080808080) != 0) break;
      i += 16;
    }
    if (i == bytes.size()) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    if (decode_strict(bytes, i) == kIllFormed) {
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
  // A lone invalid byte grows to three, so the 8 spare bytes absorb four of them.
  result.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    // The decoder moves i past ill-formed bytes too; otherwise this loop would not end.
    if (decode_strict(bytes, i) == kIllFormed) {
      result.append(kReplacementChar);
    } else {
      result.append(bytes.substr(start, i - start));
    }
  }
  return result;
}

}  // namespace trevalo::text
