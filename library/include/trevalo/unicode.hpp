// Unicode in trevalo: UTF-8 decoding, the White_Space set, word splitting and
// trimming, the label character rule, and the classes that display widths
// need. Properties come from tables generated from ICU (unicode_tables.hpp),
// so nothing here needs ICU at run time; ASCII takes a fast path through a
// 128-entry class table computed from the same tables at compile time.
//
// Texts are expected to be UTF-8. An ill-formed sequence decodes to U+FFFD,
// which is neither white space nor a label character, so broken bytes simply
// stay inside the word they appear in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trevalo::unicode {

inline constexpr char32_t kReplacement = U'\uFFFD';
// What decode_strict returns for an ill-formed sequence; not a code point.
inline constexpr char32_t kIllFormed = 0xFFFF'FFFF;

namespace detail {
// Bits of kAsciiClass.
inline constexpr std::uint8_t kWhiteSpace = 1;  // Unicode White_Space
inline constexpr std::uint8_t kLabelChar = 2;   // Alphabetic, Nd/Nl/No, or "_"
inline constexpr std::uint8_t kNumeric = 4;     // general category Nd, Nl or No
// One class byte per ASCII code point (constant-initialised).
extern const std::array<std::uint8_t, 128> kAsciiClass;

[[nodiscard]] bool is_white_space_non_ascii(char32_t c) noexcept;
}  // namespace detail

// Decodes the code point that starts at byte `pos` of `text` and moves `pos`
// past it. Precondition: pos < text.size(). An ill-formed sequence yields
// kIllFormed and `pos` moves past its maximal subpart (the longest prefix of
// a well-formed sequence there, at least one byte), which stands for one
// U+FFFD; so a loop over it always ends.
[[nodiscard]] char32_t decode_strict(std::string_view text, std::size_t& pos) noexcept;

// decode_strict with U+FFFD in place of kIllFormed.
[[nodiscard]] inline char32_t decode(std::string_view text, std::size_t& pos) noexcept {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte;
  }
  const char32_t c = decode_strict(text, pos);
  return c == kIllFormed ? kReplacement : c;
}

// True when `text` is well-formed UTF-8: no overlong forms, surrogates,
// values above U+10FFFF or cut-off sequences. The one validator of the tree.
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// True for the Unicode White_Space set: U+0009..U+000D, U+0020, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
[[nodiscard]] inline bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) {
    return (detail::kAsciiClass[c] & detail::kWhiteSpace) != 0;
  }
  return detail::is_white_space_non_ascii(c);
}

// Length in bytes of the White_Space character at `pos`, or 0 if the
// character there is not white space. ASCII is answered from a table; only a
// byte >= 0x80 is decoded. Precondition: pos < text.size().
[[nodiscard]] std::size_t white_space_at(std::string_view text, std::size_t pos) noexcept;

// Moves `pos` past any White_Space characters.
void skip_white_space(std::string_view text, std::size_t& pos) noexcept;

// Skips White_Space from byte `pos`, then returns the maximal run of
// non-White_Space characters that follows and moves `pos` just past it.
// Returns an empty view (with pos == text.size()) when only white space is
// left. Typical loop:
//   for (std::size_t pos = 0;;) {
//     std::string_view word = next_word(text, pos);
//     if (word.empty()) break;
//     ...
//   }
[[nodiscard]] std::string_view next_word(std::string_view text, std::size_t& pos) noexcept;

// `text` without the White_Space characters at both ends.
[[nodiscard]] std::string_view trim(std::string_view text) noexcept;

// The label rule: not empty, every character alphanumeric (Alphabetic, or
// general category Nd, Nl or No) or "_", and not every character numeric.
// So "x_1", "_", "čas" and "1x" are valid; "", "12", "a b" and Arabic-Indic
// digits alone are not.
[[nodiscard]] bool is_valid_label(std::string_view name) noexcept;

// Characters a terminal draws with no column of their own: general category
// Mn, Me or Cf, or Default_Ignorable_Code_Point.
[[nodiscard]] bool is_zero_width(char32_t c) noexcept;

// Characters a terminal draws two columns wide: East_Asian_Width Wide or
// Fullwidth.
[[nodiscard]] bool is_wide(char32_t c) noexcept;

}  // namespace trevalo::unicode
