#include "trevalo/platform/width.hpp"

#include "trevalo/unicode.hpp"

namespace trevalo {
namespace {

constexpr unsigned char kEscape = 0x1b;

// Terminal columns of one code point at or above U+0080.
std::size_t code_point_width(char32_t c) {
  if (c < 0xa0) {
    return 0;  // C1 controls
  }
  // The soft hyphen is a format character, but terminals draw it as a
  // hyphen of one column.
  if (c == 0xad) {
    return 1;
  }
  // Hangul jungseong and jongseong join the preceding choseong into one
  // syllable cell.
  if (c >= 0x1160 && c <= 0x11ff) {
    return 0;
  }
  if (unicode::is_zero_width(c)) {
    return 0;
  }
  return unicode::is_wide(c) ? 2 : 1;
}

// The end of the escape sequence that starts with the ESC at `pos`: a CSI
// sequence (ESC [, parameter and intermediate bytes, one final byte) is
// skipped whole, even when cut off at the end; any other ESC is one byte.
std::size_t skip_escape(std::string_view text, std::size_t pos) {
  std::size_t next = pos + 1;
  if (next >= text.size() || text[next] != '[') {
    return next;
  }
  ++next;
  while (next < text.size()) {
    const auto byte = static_cast<unsigned char>(text[next]);
    ++next;
    if (byte >= 0x40 && byte <= 0x7e) {
      break;  // the final byte ("m" for SGR)
    }
    if (byte < 0x20 || byte > 0x3f) {
      // Not a parameter or intermediate byte: the sequence is malformed and
      // ends before this byte, which is counted on its own.
      --next;
      break;
    }
  }
  return next;
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  std::size_t pos = 0;
  const std::size_t size = text.size();
  while (pos < size) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (byte == kEscape) {
        pos = skip_escape(text, pos);
        continue;
      }
      width += (byte >= 0x20 && byte != 0x7f) ? 1U : 0U;
      ++pos;
      continue;
    }
    // Texts come from validated files, but a stray invalid sequence must not
    // break the layout: it counts as the one column of U+FFFD.
    width += code_point_width(unicode::decode(text, pos));
  }
  return width;
}

}  // namespace trevalo
