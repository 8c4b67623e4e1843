#include "trevalo/platform/style.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "trevalo/platform/io.hpp"
#include "trevalo/platform/width.hpp"

namespace trevalo::style {
namespace {

TEST(ChooseStyles, FollowsTheEnvironmentThenTheTerminal) {
  struct Case {
    const char* name;
    StyleEnv env;
    bool terminal;
    bool expected;
  };
  const Case cases[] = {
      {"terminal, nothing set", {}, true, true},
      {"pipe, nothing set", {}, false, false},
      {"NO_COLOR on a terminal", {.no_color = "1"}, true, false},
      {"NO_COLOR beats CLICOLOR_FORCE", {.no_color = "1", .clicolor_force = "1"}, true, false},
      {"empty NO_COLOR counts as unset", {.no_color = ""}, true, true},
      {"CLICOLOR_FORCE into a pipe", {.clicolor_force = "1"}, false, true},
      {"CLICOLOR_FORCE=0 still forces", {.clicolor_force = "0"}, false, true},
      {"empty CLICOLOR_FORCE counts as unset", {.clicolor_force = ""}, false, false},
      {"CLICOLOR_FORCE beats CLICOLOR=0", {.clicolor_force = "1", .clicolor = "0"}, false, true},
      {"CLICOLOR=0 on a terminal", {.clicolor = "0"}, true, false},
      {"CLICOLOR=00 is not 0", {.clicolor = "00"}, true, true},
      {"CLICOLOR=1 into a pipe", {.clicolor = "1"}, false, false},
      {"TERM=xterm", {.term = "xterm"}, true, true},
      {"TERM=dumb", {.term = "dumb"}, true, false},
      {"TERM=dumb into a pipe with CI", {.term = "dumb", .ci = "true"}, false, false},
      {"TERM=dumb with CI", {.term = "dumb", .ci = "true"}, true, true},
      {"TERM=dumb with empty CI", {.term = "dumb", .ci = ""}, true, true},
      {"TERM=dumb with CLICOLOR=1", {.clicolor = "1", .term = "dumb"}, true, true},
      {"TERM=dumb with empty CLICOLOR", {.clicolor = "", .term = "dumb"}, true, true},
      {"TERM=dumb with CLICOLOR=0 and CI",
       {.clicolor = "0", .term = "dumb", .ci = "1"},
       true,
       false},
      {"TERM=Dumb is not dumb", {.term = "Dumb"}, true, true},
      {"empty TERM", {.term = ""}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_styles(c.env, c.terminal), c.expected);
  }
}

TEST(Strip, RemovesSequencesAndControlsOnly) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"plain text, čeština „“ 漢字", "plain text, čeština „“ 漢字"},
      {"tab\tlf\nff\fcr\r", "tab\tlf\nff\fcr\r"},
      {"\x01\x02\x07\x08\x0b\x0e\x1f\x7f|", "|"},
      {"\x1b[1mbold\x1b[0m", "bold"},
      {"\x1b[38;2;255;0;0mred\x1b[39m", "red"},
      {"\x1b[?25lcursor\x1b[?25h", "cursor"},
      {"\x1b[ qspace intermediate", "space intermediate"},
      {"\x1b]0;title\x07text", "text"},
      {"\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\", "link"},
      // A line feed ends an unterminated OSC and stays; the rest is plain text.
      {"\x1b]0;title with\nline feed\x07text", "\nline feedtext"},
      {"\x1bPdevice control\x1b\\text", "text"},
      {"\x1b_application\x1b\\text", "text"},
      {"\x1b(Bcharset", "charset"},
      {"\x1b=keypad\x1b>", "keypad"},
      {"\x1b[31\x18kept", "kept"},
      {"\x1b[3\n1mbroken off", "\n1mbroken off"},
      {"\x1b\x1b[1mtwice", "twice"},
      {"unfinished\x1b[", "unfinished"},
      // A byte that cannot continue a sequence ends it and is handled on its
      // own: a letter stays, a control byte goes.
      {"foo\x1b", "foo"},
      {"p\x1b\xc3\xa9\tx", "p\xc3\xa9\tx"},
      {"# a\x1b[", "# a"},
      {"\x1b[1;2\xc3\xa9", "\xc3\xa9"},
      {"\x1b[1\x7fz", "z"},
      {"\x1b(\xc3\xa9", "\xc3\xa9"},
      {"\x1b#8z", "z"},
      {"\x1b\x7fz", "z"},
      {"\x1b\x01z", "z"},
      // Every control string ends at BEL; an ESC inside one begins a sequence
      // of its own, which makes ESC \ the terminator.
      {"\x1bX"
       "sos\x07"
       "after",
       "after"},
      {"\x1b_apc\x07"
       "after",
       "after"},
      {"\x1b]0;t\x1b[2Jx", "x"},
      {"\x1b]0;t\x1b"
       "cx",
       "x"},
      {"\x1b]0;title\x18kept", "kept"},
      {"\x1b]0;title \xc3\xa9\x07", ""},
      {"\x1b]0;cut off", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(strip(c.text), c.expected);
  }
}

// The bytes that reach the sink after `pieces` are written one by one.
std::string through_stream(bool styles, const std::vector<std::string_view>& pieces) {
  io::StringSink sink;
  {
    StyledStream stream(sink, styles);
    for (const std::string_view piece : pieces) EXPECT_TRUE(stream.write(piece));
    EXPECT_TRUE(stream.flush());
  }
  return sink.data;
}

TEST(StyledStream, StripsEachWriteAsAPieceOfItsOwn) {
  // A sequence begun in one write never swallows the text of the next.
  EXPECT_EQ(through_stream(false, {"x\x1b", "[1m", "y\x1b]0;", "title", "\x1b", "\\z"}),
            "x[1mytitle\\z");
  EXPECT_EQ(through_stream(false, {"a\x1b[1;31mg\x1b]0;t\x07h\x1b(Bi\x01j\x1b[0m"}), "aghij");
}

TEST(CellText, TabsBecomeSpacesOnBothKindsOfStream) {
  struct Case {
    std::string_view text;
    bool stand_ins;
    std::string_view expected;
  };
  const Case cases[] = {
      {"a\tb\x1b[2J", true, "a b\u241b[2J"},
      {"a\tb\x1b[2J", false, "a b"},
      // A tab ends a sequence and stays, as a space.
      {"\x1b[\tx", false, " x"},
      {"# a\x1b[\nconst 1", false, "# a\nconst 1"},
      {"# a\x1b[\nconst 1", true, "# a\u241b[\nconst 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)) +
                 (c.stand_ins ? " stand-ins" : " stripped"));
    EXPECT_EQ(cell_text(c.text, c.stand_ins), c.expected);
  }
}

// The bytes that reach the sink after each piece is written as the tool's own
// text or as the user's.
std::string through_message(bool styles,
                            const std::vector<std::pair<std::string_view, bool>>& pieces,
                            bool terminal = false) {
  io::StringSink sink;
  {
    StyledStream stream(sink, styles, terminal);
    EXPECT_EQ(stream.stand_ins(), styles || terminal);
    for (const auto& [text, user] : pieces) {
      EXPECT_TRUE(user ? stream.write_user(text) : stream.write(text));
    }
    EXPECT_TRUE(stream.write_styled_user(kBold, "name\x1b", kReset));
    EXPECT_TRUE(stream.flush());
  }
  return sink.data;
}

TEST(StyledStream, WritesUserTextSafely) {
  const std::vector<std::pair<std::string_view, bool>> pieces{
      {"hodnota „", false}, {"x\x1b", true}, {"“ není platná ", false}};
  EXPECT_EQ(through_message(false, pieces), "hodnota „x“ není platná name");
  EXPECT_EQ(through_message(true, pieces),
            "hodnota „x\u241b“ není platná \x1b[1mname\u241b\x1b[0m");
}

// Without styles on a terminal the user's text still shows stand-ins (a carriage
// return or a C1 CSI would otherwise move the cursor); the tool's text is
// stripped as without styles anywhere.
TEST(StyledStream, UserTextOnATerminalGetsStandInsWithoutStyles) {
  const std::vector<std::pair<std::string_view, bool>> pieces{
      {"hodnota „", false}, {"x\r\f\u009b2J\x1b]0;t\x07", true}, {"“\x1b[1m", false}};
  EXPECT_EQ(through_message(false, pieces, true),
            "hodnota „x\u240d\u240c\ufffd2J\u241b]0;t\u2407“name\u241b");
  EXPECT_EQ(through_message(true, pieces, true),
            "hodnota „x\u240d\u240c\ufffd2J\u241b]0;t\u2407“\x1b[1m\x1b[1mname\u241b\x1b[0m");
}

TEST(StyledStream, PassesEverythingWithStyles) {
  EXPECT_EQ(through_stream(true, {"a\x1b[1mb", "\x07\x7f", "\x1b]0;t\x07"}),
            "a\x1b[1mb\x07\x7f\x1b]0;t\x07");
}

TEST(StyledStream, WriteStyledWrapsOnlyWithStyles) {
  for (const bool styles : {true, false}) {
    SCOPED_TRACE(styles);
    io::StringSink sink;
    {
      StyledStream stream(sink, styles);
      EXPECT_EQ(stream.styles(), styles);
      EXPECT_TRUE(stream.write_styled(kBold, "tučně\x1b[2J", kReset));
      EXPECT_TRUE(stream.flush());
    }
    EXPECT_EQ(sink.data, styles ? "\x1b[1mtučně\x1b[2J\x1b[0m" : "tučně");
  }
}

// Fails every write with "no space left on device".
class FullSink final : public io::Sink {
 public:
  std::expected<void, std::error_code> write_all(std::string_view) override {
    return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
  }
};

TEST(StyledStream, KeepsReportingTheFirstFailure) {
  FullSink sink;
  StyledStream stream(sink, false);
  EXPECT_TRUE(stream.write("text"));
  EXPECT_EQ(stream.flush().error(), std::errc::no_space_on_device);
  // Also when nothing of the text survives stripping.
  EXPECT_EQ(stream.write("\x1b[1m").error(), std::errc::no_space_on_device);
}

}  // namespace
}  // namespace trevalo::style
