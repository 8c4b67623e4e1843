/*
 * Reads UTF-8 text one code point at a time and sorts the code points into classes: white space,
 * label characters, numeric, zero-width and wide. ASCII classes come from a table built in
 * advance, other code points from searches in the range tables. The functions that take `pos` move
 * it forward past what they read, so a caller can go through a text by repeated calls. Returned
 * views point into the caller's text and copy nothing.
 */
#include "trevalo/unicode.hpp"

#include "unicode_tables.hpp"

namespace trevalo::unicode {
namespace {

constexpr bool is_numeric(char32_t c) noexcept {
  return contains(tables::kNumeric, c);
}

// Runs the same table lookups as classes_of does for other code points, but ahead of time. The
// underscore is added by hand here, as a label character.
constexpr std::array<std::uint8_t, 128> ascii_classes() noexcept {
  std::array<std::uint8_t, 128> classes{};
  for (char32_t c = 0; c < 128; ++c) {
    std::uint8_t bits = 0;
    if (contains(tables::kWhiteSpace, c)) {
      bits |= detail::kWhiteSpace;
    }
    if (c == '_' || contains(tables::kAlphabetic, c) || is_numeric(c)) {
      bits |= detail::kLabelChar;
    }
    if (is_numeric(c)) {
      bits |= detail::kNumeric;
    }
    classes[c] = bits;
  }
  return classes;
}

// Class bits of the code point `c` (any value decode returns).
std::uint8_t classes_of(char32_t c) noexcept {
  if (c < 0x80) {
    return detail::kAsciiClass[c];
  }
  std::uint8_t bits = 0;
  if (contains(tables::kWhiteSpace, c)) {
    bits |= detail::kWhiteSpace;
  }
  // Numeric characters count as label characters too, so the alphabetic table is searched only for
  // the rest.
  if (is_numeric(c)) {
    bits |= detail::kNumeric | detail::kLabelChar;
  } else if (contains(tables::kAlphabetic, c)) {
    bits |= detail::kLabelChar;
  }
  return bits;
}

}  // namespace

namespace detail {

// constinit demands that the table be filled at compile time, so code running during static
// initialization can't see it empty.
constinit const std::array<std::uint8_t, 128> kAsciiClass = ascii_classes();

bool is_white_space_non_ascii(char32_t c) noexcept {
  return contains(tables::kWhiteSpace, c);
}

}  // namespace detail

// `pos` must be below text.size(). It moves by at least one byte even on ill-formed input, so
// loops over a text end. After E2 82 41 it stops at 41, which the next call reads as a character
// of its own.
char32_t decode_strict(std::string_view text, std::size_t& pos) noexcept {
  const auto lead = static_cast<unsigned char>(text[pos]);
  ++pos;
  if (lead < 0x80) {
    return lead;
  }
  // The lead byte fixes the number of continuation bytes and the range of
  // the first one, which excludes overlong forms, surrogates and code points
  // above U+10FFFF; every later continuation byte is 0x80..0xBF.
  int trail = 0;
  char32_t c = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    c = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    c = lead & 0x0FU;
    // E0 80 80 would be an overlong U+0000 and ED A0 80 the surrogate U+D800; these bounds refuse
    // both at the second byte.
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    c = lead & 0x07U;
    low = lead == 0xF0 ? 0x90 : low;
    // F4 90 80 80 would be 0x110000, just past the last code point.
    high = lead == 0xF4 ? 0x8F : high;
  } else {
    return kIllFormed;
  }
  for (; trail > 0; --trail) {
    if (pos == text.size()) {
      return kIllFormed;
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < low || byte > high) {
      return kIllFormed;  // this byte is not part of the maximal subpart
    }
    // For "ř", C5 99, the lead leaves 5 and this step gives (5 << 6) | 0x19 = 0x159.
    c = (c << 6) | (byte & 0x3FU);
    ++pos;
    // The narrowed range holds for the first continuation byte alone; without this reset E0 A0 80,
    // a valid U+0800, would be refused.
    low = 0x80;
    high = 0xBF;
  }
  return c;
}

// Returns the length in bytes of the white space character at `pos`, or 0 if there is none. `pos`
// must be inside the text.
std::size_t white_space_at(std::string_view text, std::size_t pos) noexcept {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    return (detail::kAsciiClass[byte] & detail::kWhiteSpace) != 0 ? 1 : 0;
  }
  std::size_t next = pos;
  const char32_t c = decode_strict(text, next);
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

// An empty result means that no word is left; parse_inst ends its loop on it. Otherwise `pos`
// stops right after the word.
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
      (void)decode_strict(text, pos);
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
    // `end` moves only past non-space characters, so inner spaces stay and trailing ones drop: "
    // a b " gives "a b". Text of spaces alone gives an empty view.
    end = pos;
  }
  return text.substr(start, end - start);
}

bool is_valid_utf8(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    // ASCII runs are the common case; skip them without decoding.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    if (decode_strict(text, i) == kIllFormed) return false;
  }
  return true;
}

// An all-numeric name such as "12" is refused, while "a1" passes. resolve_ref tries a word as a
// number first, so a label "12" could not be reached.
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

bool is_zero_width(char32_t c) noexcept {
  return contains(tables::kZeroWidth, c);
}

bool is_wide(char32_t c) noexcept {
  return contains(tables::kWide, c);
}

}  // namespace trevalo::unicode
