#include "trevalo/platform/text.hpp"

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

std::string to_lossy_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) {
    return std::string(bytes);
  }
  std::string result;
  result.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    if (decode_strict(bytes, i) == kIllFormed) {
      result.append(kReplacementChar);
    } else {
      result.append(bytes.substr(start, i - start));
    }
  }
  return result;
}

}  // namespace trevalo::text
