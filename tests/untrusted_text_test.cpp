#include "trevalo/platform/untrusted_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "trevalo/platform/width.hpp"

namespace trevalo::untrusted {
namespace {

TEST(StandIns, OneVisibleColumnPerControlCharacter) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"plain čeština „“ 漢字 \u00a0\u00a9", "plain čeština „“ 漢字 \u00a0\u00a9"},
      {"# \x1b]0;HACKED\x07 \x1b[2J", "# \u241b]0;HACKED\u2407 \u241b[2J"},
      {std::string_view("\x00\x01\x1f", 3), "\u2400\u2401\u241f"},
      {"tab\tcr\rff\f", "tab\u2409cr\u240dff\u240c"},
      {"line\nfeed", "line\nfeed"},
      {"del\x7f", "del\u2421"},
      {"c1 \u0080\u009b\u009f", "c1 \ufffd\ufffd\ufffd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(with_stand_ins(c.text), c.expected);
    EXPECT_EQ(shown_unchanged(c.text), c.text == c.expected);
  }
  // Every stand-in takes one column, as its control character takes one place.
  std::string controls;
  for (int c = 0; c < 0x20; ++c) {
    if (c != '\n') controls.push_back(static_cast<char>(c));
  }
  controls += "\x7f\u0080\u009b";
  EXPECT_EQ(display_width(with_stand_ins(controls)), 31U + 3U);
}

// Bytes of any kind (a file name) are shown as text; what must stay on one
// line shows its line feeds too.
TEST(StandIns, ShownAndShownOnOneLine) {
  struct Case {
    std::string_view bytes;
    std::string_view shown;
    std::string_view line;
  };
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"y\x1b]0;PWN\x07\u009b31m", "y\u241b]0;PWN\u2407\ufffd31m", "y\u241b]0;PWN\u2407\ufffd31m"},
      {"two\nlines\r\n", "two\nlines\u240d\n", "two\u240alines\u240d\u240a"},
      // A C1 control as a lone byte is no UTF-8: it is replaced all the same.
      {"raw \x9b c1 \xff", "raw \ufffd c1 \ufffd", "raw \ufffd c1 \ufffd"},
      {"tab\t", "tab\u2409", "tab\u2409"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(shown(c.bytes), c.shown);
    EXPECT_EQ(shown_line(c.bytes), c.line);
    // Showing what is shown changes nothing more.
    EXPECT_EQ(shown(shown(c.bytes)), shown(c.bytes));
  }
  EXPECT_EQ(with_stand_ins_tabs_as_spaces("a\tb\x1b"), "a b\u241b");
}

}  // namespace
}  // namespace trevalo::untrusted
