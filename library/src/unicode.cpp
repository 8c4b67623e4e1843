#include "unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace trevalo::unicode {
namespace {

bool is_numeric(UChar32 c) noexcept {
  const auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

bool is_label_char(UChar32 c) noexcept {
  return c == '_' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0 || is_numeric(c);
}

std::array<std::uint8_t, 128> ascii_classes() noexcept {
  std::array<std::uint8_t, 128> classes{};
  for (UChar32 c = 0; c < 128; ++c) {
    std::uint8_t bits = 0;
    if (u_isUWhiteSpace(c) != 0) {
      bits |= detail::kWhiteSpace;
    }
    if (is_label_char(c)) {
      bits |= detail::kLabelChar;
    }
    if (is_numeric(c)) {
      bits |= detail::kNumeric;
    }
    classes[static_cast<std::size_t>(c)] = bits;
  }
  return classes;
}

// Class bits of the code point `c` (any value decode returns).
std::uint8_t classes_of(char32_t c) noexcept {
  if (c < 0x80) {
    return detail::kAsciiClass[c];
  }
  const auto code_point = static_cast<UChar32>(c);
  std::uint8_t bits = 0;
  if (u_isUWhiteSpace(code_point) != 0) {
    bits |= detail::kWhiteSpace;
  }
  if (is_numeric(code_point)) {
    bits |= detail::kNumeric | detail::kLabelChar;
  } else if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC) != 0) {
    bits |= detail::kLabelChar;
  }
  return bits;
}

}  // namespace

namespace detail {

const std::array<std::uint8_t, 128> kAsciiClass = ascii_classes();

char32_t decode_multibyte(std::string_view text, std::size_t& pos) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  std::size_t i = pos;
  UChar32 c = 0;
  U8_NEXT(bytes, i, length, c);
  pos = i;
  return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

bool is_white_space_non_ascii(char32_t c) noexcept {
  return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

}  // namespace detail

std::size_t white_space_at(std::string_view text, std::size_t pos) noexcept {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    return (detail::kAsciiClass[byte] & detail::kWhiteSpace) != 0 ? 1 : 0;
  }
  std::size_t next = pos;
  const char32_t c = detail::decode_multibyte(text, next);
  return detail::is_white_space_non_ascii(c) ? next - pos : 0;
}


void skip_white_space(std::string_view text, std::size_t& pos) noexcept {
  while (pos < text.size()) {
    const std::size_t space = white_space_at(text, pos);
    if (space == 0) {
      break;
    }
    pos += space;
  }
}

std::string_view next_word(std::string_view text, std::size_t& pos) noexcept {
  const std::size_t size = text.size();
  skip_white_space(text, pos);
  const std::size_t start = pos;
  while (pos < size && white_space_at(text, pos) == 0) {
    // Skip the whole character: a multi-byte character is never split.
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      ++pos;
    } else {
      (void)detail::decode_multibyte(text, pos);
    }
  }
  return text.substr(start, pos - start);
}

std::string_view trim(std::string_view text) noexcept {
  // One forward pass: remember where the last non-space character ends.
  std::size_t pos = 0;
  const std::size_t size = text.size();
  skip_white_space(text, pos);
  const std::size_t start = pos;
  std::size_t end = pos;
  while (pos < size) {
    const std::size_t space = white_space_at(text, pos);
    if (space != 0) {
      pos += space;
      continue;
    }
    (void)decode(text, pos);
    end = pos;
  }
  return text.substr(start, end - start);
}

bool is_valid_label(std::string_view name) noexcept {
  bool all_numeric = true;
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::uint8_t bits = classes_of(decode(name, pos));
    if ((bits & detail::kLabelChar) == 0) {
      return false;
    }
    all_numeric = all_numeric && (bits & detail::kNumeric) != 0;
  }
  return !name.empty() && !all_numeric;
}

}  // namespace trevalo::unicode
