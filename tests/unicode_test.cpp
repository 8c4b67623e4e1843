/*
 * Checks how UTF-8 text is decoded, split into words, trimmed and judged as a label. Each test
 * walks a table of inputs, so a new case is one more row. The decoding and word tests keep a
 * position that the called function moves forward, and they loop until the text or the words run
 * out.
 */
#include "trevalo/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace trevalo::unicode;

TEST(Unicode, WhiteSpaceSet) {
  const char32_t members[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                              0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // Several of these sit right beside a member: 0x84 before 0x85, 0x200B after 0x200A. 0x110000 is
  // one past the last code point.
  const char32_t others[] = {0x00,   0x08,   0x1C,   0x1F,   'a',      '_',     0x84,
                             0x180E, 0x200B, 0x2060, 0xFEFF, 0x10FFFF, 0x110000};
  for (const char32_t c : members) {
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (const char32_t c : others) {
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Unicode, DecodeAdvancesPastEachCharacter) {
  const struct {
    std::string_view text;
    std::vector<char32_t> expected;
  } cases[] = {
      {"a\u00E9\u20AC\U0001F600", {U'a', 0xE9, 0x20AC, 0x1F600}},
      {"\xFF"
       "a",
       {kReplacement, U'a'}},
      {"\xE2\x82"
       "a",
       {kReplacement, U'a'}},                                        // truncated sequence
      {"\xC0\x80", {kReplacement, kReplacement}},                    // overlong
      {"\xED\xA0\x80", {kReplacement, kReplacement, kReplacement}},  // surrogate
      {"\xE2\x82", {kReplacement}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<char32_t> decoded;
    // There is no increment here: decode() must move pos on, even over an invalid byte, or the
    // loop would not end.
    for (std::size_t pos = 0; pos < c.text.size();) {
      decoded.push_back(decode(c.text, pos));
    }
    EXPECT_EQ(decoded, c.expected);
  }
}

TEST(Unicode, WordsAndTrimming) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> words;
    std::string_view trimmed;
  } cases[] = {
      {"", {}, ""},
      {" \t\u3000 ", {}, ""},
      {"a", {"a"}, "a"},
      {"  a  b\u00A0\u00A0c\u2028", {"a", "b", "c"}, "a  b\u00A0\u00A0c"},
      {"\u0085čas\u200Bx\xFF y", {"čas\u200Bx\xFF", "y"}, "čas\u200Bx\xFF y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string_view> words;
    for (std::size_t pos = 0;;) {
      const std::string_view word = next_word(c.text, pos);
      if (word.empty()) break;
      words.push_back(word);
    }
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(trim(c.text), c.trimmed);
  }
}

TEST(Unicode, LabelRule) {
  for (const std::string_view name : {"a", "_", "x_1", "1x", "čas", "число", "数", "x²", "ⅫA"}) {
    EXPECT_TRUE(is_valid_label(name)) << name;
  }
  // Digits are fine beside a letter but not alone: "1x" passes above while "12" fails, and "ⅫA"
  // passes while "Ⅻ" fails.
  for (const std::string_view name : {"", "12", "٣٤", "Ⅻ", "½", "a b", "a-b", "☺", "\xFF"}) {
    EXPECT_FALSE(is_valid_label(name)) << name;
  }
}

}  // namespace
