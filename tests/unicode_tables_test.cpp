// The generated Unicode tables and the UTF-8 decoder against ICU, their
// source of truth: every code point for every property, the display width
// and the label rule built on them, and the decoder on every sequence of up
// to three bytes.
#include "unicode_tables.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "trevalo/platform/width.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo::unicode {
namespace {

constexpr char32_t kLast = 0x10FFFF;

bool has_category(char32_t c, std::initializer_list<UCharCategory> categories) {
  const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
  for (const UCharCategory wanted : categories) {
    if (category == wanted) return true;
  }
  return false;
}

bool icu_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool icu_numeric(char32_t c) {
  return has_category(c, {U_DECIMAL_DIGIT_NUMBER, U_LETTER_NUMBER, U_OTHER_NUMBER});
}

bool icu_zero_width(char32_t c) {
  return has_category(c, {U_NON_SPACING_MARK, U_ENCLOSING_MARK, U_FORMAT_CHAR}) ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

bool icu_wide(char32_t c) {
  const auto width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

// UTF-8 of `c`, which is not a surrogate.
std::string encode(char32_t c) {
  std::array<std::uint8_t, 4> bytes{};
  std::int32_t length = 0;
  UBool error = false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
  U8_APPEND(bytes.data(), length, 4, static_cast<UChar32>(c), error);
#pragma GCC diagnostic pop
  EXPECT_FALSE(error) << static_cast<unsigned>(c);
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(length)};
}

bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

TEST(UnicodeTables, EveryCodePointMatchesIcu) {
  const struct {
    const char* name;
    std::span<const CodePointRange> table;
    std::function<bool(char32_t)> icu;
  } properties[] = {
      {"White_Space", tables::kWhiteSpace,
       [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }},
      {"Alphabetic", tables::kAlphabetic, icu_alphabetic},
      {"Nd/Nl/No", tables::kNumeric, icu_numeric},
      {"zero width", tables::kZeroWidth, icu_zero_width},
      {"East Asian wide", tables::kWide, icu_wide},
  };
  std::size_t checked = 0;
  for (const auto& property : properties) {
    SCOPED_TRACE(property.name);
    // Sorted, disjoint and not touching: one range per run of code points.
    for (std::size_t i = 0; i < property.table.size(); ++i) {
      EXPECT_LE(property.table[i].first, property.table[i].last);
      if (i > 0) {
        EXPECT_LT(property.table[i - 1].last + 1, property.table[i].first);
      }
    }
    std::size_t mismatches = 0;
    for (char32_t c = 0; c <= kLast; ++c) {
      if (contains(property.table, c) != property.icu(c) && ++mismatches <= 5) {
        ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c);
      }
      ++checked;
    }
    EXPECT_EQ(mismatches, 0U);
    EXPECT_FALSE(contains(property.table, kLast + 1));
    EXPECT_FALSE(contains(property.table, kIllFormed));
  }
  std::printf("checked %zu code points against ICU %s\n", checked, U_ICU_VERSION);
}

// The queries of trevalo/unicode.hpp, the ASCII fast path included, and the
// label rule, for every code point.
TEST(UnicodeTables, QueriesMatchIcu) {
  // Plain comparisons in the loop: a million assertions would take seconds.
  std::string text = "x";
  for (char32_t c = 0; c <= kLast; ++c) {
    const bool numeric = icu_numeric(c);
    const bool label_char = c == '_' || icu_alphabetic(c) || numeric;
    bool same = is_white_space(c) == (u_isUWhiteSpace(static_cast<UChar32>(c)) != 0) &&
                is_zero_width(c) == icu_zero_width(c) && is_wide(c) == icu_wide(c);
    if (!is_surrogate(c)) {
      text.resize(1);
      text += encode(c);
      same = same && is_valid_label(text) == label_char &&
             is_valid_label(std::string_view(text).substr(1)) == (label_char && !numeric);
    }
    ASSERT_TRUE(same) << std::hex << "U+" << static_cast<unsigned>(c);
  }
}

// Terminal columns of `c` as ICU's properties give them.
std::size_t icu_width(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
  if (c < 0xA0) return 0;
  if (c == 0xAD) return 1;
  if (c >= 0x1160 && c <= 0x11FF) return 0;
  if (icu_zero_width(c)) return 0;
  return icu_wide(c) ? 2 : 1;
}

TEST(UnicodeTables, DisplayWidthOfEveryCodePointMatchesIcu) {
  for (char32_t c = 0; c <= kLast; ++c) {
    if (is_surrogate(c)) continue;
    if (display_width(encode(c)) != icu_width(c)) {
      FAIL() << std::hex << "U+" << static_cast<unsigned>(c);
    }
  }
}

// decode_strict against ICU's U8_NEXT at the start of `text`: the same code
// point (or both ill-formed) and the same length.
void expect_decodes_like_icu(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t icu_end = 0;
  UChar32 icu = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
  U8_NEXT(bytes, icu_end, length, icu);
#pragma GCC diagnostic pop
  std::size_t end = 0;
  const char32_t c = decode_strict(text, end);
  const char32_t expected = icu < 0 ? kIllFormed : static_cast<char32_t>(icu);
  if (c != expected || end != static_cast<std::size_t>(icu_end)) {
    std::string shown;
    for (const char byte : text) {
      shown += std::to_string(static_cast<unsigned char>(byte)) + " ";
    }
    ADD_FAILURE() << "bytes " << shown << "decode to " << static_cast<std::uint32_t>(c) << " ("
                  << end << " bytes), ICU " << static_cast<std::uint32_t>(expected) << " ("
                  << icu_end << " bytes)";
  }
}

TEST(UnicodeTables, DecoderMatchesIcuOnEverySequenceUpToThreeBytes) {
  std::array<char, 3> buffer{};
  for (std::uint32_t n = 0; n < 0x100; ++n) {
    buffer[0] = static_cast<char>(n);
    expect_decodes_like_icu({buffer.data(), 1});
  }
  for (std::uint32_t n = 0; n < 0x10000; ++n) {
    buffer = {static_cast<char>(n >> 8), static_cast<char>(n)};
    expect_decodes_like_icu({buffer.data(), 2});
  }
  for (std::uint32_t n = 0; n < 0x1000000; ++n) {
    buffer = {static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    expect_decodes_like_icu({buffer.data(), 3});
  }
}

TEST(UnicodeTables, DecoderMatchesIcuOnFourByteSequences) {
  // Every lead byte from 0xC0 up, followed by bytes at the edges of the
  // continuation ranges of each lead.
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                 0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xFF};
  std::array<char, 4> buffer{};
  for (unsigned lead = 0xC0; lead <= 0xFF; ++lead) {
    buffer[0] = static_cast<char>(lead);
    for (const unsigned char b1 : edges) {
      for (const unsigned char b2 : edges) {
        for (const unsigned char b3 : edges) {
          buffer[1] = static_cast<char>(b1);
          buffer[2] = static_cast<char>(b2);
          buffer[3] = static_cast<char>(b3);
          expect_decodes_like_icu({buffer.data(), 4});
        }
      }
    }
  }
}

TEST(UnicodeTables, DecoderSplitsTrickyTextsLikeIcu) {
  const std::string_view texts[] = {
      "\xF0\x9F\x98\x80",          // U+1F600
      "\xF4\x8F\xBF\xBF",          // U+10FFFF, the last code point
      "\xF4\x90\x80\x80",          // above U+10FFFF
      "\xF0\x8F\xBF\xBF",          // overlong U+FFFF
      "\xED\x9F\xBF\xED\xA0\x80",  // U+D7FF, then a surrogate
      "\xEF\xBF\xBD",              // U+FFFD itself is well-formed
      "\xF0\x9F\x98",              // cut off
      "\xE2\x82\xF0\x9F\x98\x80",  // cut off by the next lead byte
      "\xC0\xAF\xE0\x80\xAF",      // overlong slashes
      "\x80\xBF\xFE\xFF",          // lone continuation and never-valid bytes
  };
  for (const std::string_view text : texts) {
    for (std::size_t pos = 0; pos < text.size();) {
      expect_decodes_like_icu(text.substr(pos));
      (void)decode_strict(text, pos);
    }
  }
}

}  // namespace
}  // namespace trevalo::unicode
