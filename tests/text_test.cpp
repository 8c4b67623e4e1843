#include "trevalo/platform/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace trevalo::text {
namespace {

TEST(Utf8, ValidityAndLossyConversion) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::string_view lossy;  // equal to `bytes` exactly when they are valid
  };
  // One U+FFFD stands for the longest prefix that could still begin a character: F0 9F 98 gives
  // one, but E0 80 80 gives three, since 80 cannot follow E0. In "mixed", F1 80 80, E1 80 and C2
  // give one each.
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII with controls", "a\x01\x7f", "a\x01\x7f"},
      {"two, three and four bytes", "ž„漢\U0001F600", "ž„漢\U0001F600"},
      {"the limits", "\xc2\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\u0080\uFFFF\U0010FFFF"},
      {"lone continuation bytes", "a\x80\xbfz", "a\uFFFD\uFFFDz"},
      {"truncated four-byte sequence is one subpart", "\xf0\x9f\x98", "\uFFFD"},
      {"truncated before another character", "\xe2\x82x", "\uFFFDx"},
      {"overlong two bytes", "\xc0\xaf", "\uFFFD\uFFFD"},
      {"overlong three bytes", "\xe0\x80\x80", "\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead bytes", "\xf5\xff", "\uFFFD\uFFFD"},
      {"mixed", "\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
       "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.lossy);
    EXPECT_EQ(to_lossy_utf8(c.bytes), c.lossy);
  }
}

// ASCII is skipped 16 bytes at a time: every sequence, valid or not, is judged
// the same at every offset in a run of ASCII, also when it crosses a block.
TEST(Utf8, SequencesAtEveryOffsetInAscii) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  const Case cases[] = {
      {"\u00E9", true},        {"\u20AC", true},    {"\U0001F600", true},    {"\x80", false},
      {"\xC3", false},         {"\xE2\x82", false}, {"\xF0\x9F\x98", false}, {"\xC0\xAF", false},
      {"\xED\xA0\x80", false}, {"\xFF", false},
  };
  for (const Case& c : cases) {
    // Offsets 0 to 40 span two whole blocks and part of a third; at 15 the euro sign has one byte
    // in the first block and two in the second.
    for (std::size_t before = 0; before <= 40; ++before) {
      // With nothing after it a sequence ends the text; 20 more bytes leave over a block of ASCII
      // behind it.
      for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{20}}) {
        const std::string text =
            std::string(before, 'a') + std::string(c.bytes) + std::string(after, 'z');
        SCOPED_TRACE(testing::Message() << before << " bytes, then " << c.bytes);
        EXPECT_EQ(is_valid_utf8(text), c.valid);
      }
    }
  }
}

TEST(Utf8, FirstChar) {
  struct Case {
    std::string_view bytes;
    std::size_t length;
    bool valid;
  };
  // An ill-formed start has a length too: E2 82 before "x" counts 2, a lone 80 counts 1. Empty
  // text is valid with length 0.
  const Case cases[] = {
      {"", 0, true},           {"ab", 1, true},         {"žx", 2, true},
      {"\U0001F600", 4, true}, {"\xe2\x82x", 2, false}, {"\x80\x80", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    const FirstChar first = first_char(c.bytes);
    EXPECT_EQ(first.length, c.length);
    EXPECT_EQ(first.valid, c.valid);
  }
}

}  // namespace
}  // namespace trevalo::text
