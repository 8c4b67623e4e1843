#include "text.hpp"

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

TEST(Utf8, FirstChar) {
  struct Case {
    std::string_view bytes;
    std::size_t length;
    bool valid;
  };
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
