#include "trevalo/platform/width.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace trevalo {
namespace {

TEST(DisplayWidth, CountsTerminalColumns) {
  const struct {
    std::string_view text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"const 5", 7},
      // SGR and other CSI sequences take no column, also when cut off.
      {"\x1b[1mID\x1b[0m", 2},
      {"\x1b[38;5;10mx\x1b[22m", 1},
      {"a\x1b[", 1},
      {"a\x1b[12", 1},
      // A lone ESC is a control; the character after it counts.
      {"\x1bx", 1},
      // C0 and C1 controls and DEL.
      {"a\tb\r", 2},
      {"\x01\x7f", 0},
      {"\xc2\x85\xc2\x9f", 0},
      {"\xc2\xa0", 1},
      {"čas", 3},
      // East Asian wide and fullwidth; halfwidth stays 1.
      {"数据", 4},
      {"\xef\xbc\xa1", 2},      // U+FF21 FULLWIDTH LATIN CAPITAL LETTER A
      {"\xef\xbd\xb1", 1},      // U+FF71 HALFWIDTH KATAKANA LETTER A
      {"\xe3\x80\x80", 2},      // U+3000 IDEOGRAPHIC SPACE
      {"\xf0\x9f\x98\x80", 2},  // U+1F600
      // Combining (Mn), enclosing (Me) and format (Cf) characters.
      {"e\xcc\x81", 1},      // e, U+0301
      {"a\xe2\x83\x9d", 1},  // a, U+20DD
      {"a\u200bb", 2},       // U+200B ZERO WIDTH SPACE
      {"\xe2\x81\xa0", 0},   // U+2060 WORD JOINER
      {"\xef\xbb\xbf", 0},   // U+FEFF
      {"\xc2\xad", 1},       // U+00AD SOFT HYPHEN is drawn as a hyphen
      // A Hangul syllable of conjoining jamo is one wide cell.
      {"\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", 2},  // U+1100 U+1161 U+11A8
      // Invalid sequences count as U+FFFD.
      {"\xff", 1},
      {"a\xe4\xb8", 2},
      {"\xed\xa0\x80", 3},  // an encoded surrogate: three invalid bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(display_width(c.text), c.width);
  }
}

}  // namespace
}  // namespace trevalo
