#include "trevalo/format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "trevalo/parse.hpp"

namespace {

using namespace trevalo;
using Texts = std::vector<std::string>;

// A rejected source is recorded as a failure and gives an empty list. ADD_FAILURE is used because
// the fatal ASSERT macros cannot be used in a function that returns a value.
Texts texts_of(std::string_view source, bool resolve, bool comments) {
  auto program = parse_and_format_with_settings(source, 0, resolve, comments);
  if (!program) {
    ADD_FAILURE() << "rejected: " << program.error().front().message();
    return {};
  }
  return program->texts;
}

// The label y and the comment on the next line stand on lines without an instruction, so both are
// carried forward to copy x. With resolve, x becomes 1, the number of the first instruction, and
// +5 becomes 5.
constexpr std::string_view kProgramP = "x: const +5 # five\ny:\n# second\ncopy x\n";

TEST(ListingFormatter, FlagCombinations) {
  const struct {
    bool resolve;
    bool comments;
    Texts expected;
  } cases[] = {
      {false, false, {"x: const +5", "y: copy x"}},
      {true, false, {"const 5", "copy 1"}},
      {false, true, {"# five\nx: const +5", "# second\ny: copy x"}},
      {true, true, {"# five\nconst 5", "# second\ncopy 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "resolve " << c.resolve << ", comments " << c.comments);
    EXPECT_EQ(texts_of(kProgramP, c.resolve, c.comments), c.expected);
  }
}

TEST(ListingFormatter, Cases) {
  // White space between words shrinks to single spaces, but numbers keep their spelling, such as
  // 007, unless resolve is set. A comment after the last instruction has nothing to attach to and
  // is dropped.
  const struct {
    std::string_view source;
    bool resolve;
    bool comments;
    Texts expected;
  } cases[] = {
      {"const 1\n  lbl  :   copy    1", false, false, {"const 1", "lbl: copy 1"}},
      {"a: b: const 1", false, false, {"a: b: const 1"}},
      {"a: b: const 1", true, false, {"const 1"}},
      {"const 1 #", false, true, {"# \nconst 1"}},
      {"const 1 #   a # b  ", false, true, {"# a # b\nconst 1"}},
      {"const 007\nl: copy +1", false, false, {"const 007", "l: copy +1"}},
      {"const 007\nl: copy +1", true, false, {"const 7", "copy 1"}},
      {"const 1 # one\n# after", false, true, {"# one\nconst 1"}},
      {"const 1 # one\n# after", false, false, {"const 1"}},
      // Labels of label-only lines come before the line's own labels.
      {"const 1\nconst 2\na:\n# c1\nb: # c2\nc: + \t 1\u00A0\u00A02",
       false,
       true,
       {"const 1", "const 2", "# c1\n# c2\na: b: c: + 1 2"}},
      {"const 1\u3000#\u3000wide\u3000\n", false, true, {"# wide\nconst 1"}},
      {"const 1\r\n# crlf\r\ncopy 1\r\n", false, true, {"const 1", "# crlf\ncopy 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(texts_of(c.source, c.resolve, c.comments), c.expected);
  }
}

TEST(ListingFormatter, NoLineFeedWithoutComments) {
  for (const std::string_view source : {kProgramP, std::string_view("# a\nconst 1 # b\n# c\nid")}) {
    for (const bool resolve : {false, true}) {
      for (const std::string& text : texts_of(source, resolve, false)) {
        // The line feeds in a text separate comments from the instruction, so without comments a
        // text is one line.
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
      }
    }
  }
}

// A line that failed is shown as written even with resolve.
TEST(ListingFormatter, FailedLineShowsLabelsAndWords) {
  Texts output;
  ListingFormatter formatter(output, true, true);
  LineSyntax syntax;
  split_line("b: c: foo 1 # note ", syntax);
  // "a:" stood alone on a line above.
  const PendingLabel labels[] = {{.name = "a", .definition = 0}};
  formatter.line(
      ParsedLine{.number = 2, .syntax = syntax, .first_definition = 1, .labels = labels});
  const Instruction copy = Copy{0};
  formatter.line(ParsedLine{
      .number = 3, .syntax = syntax, .first_definition = 1, .labels = labels, .parsed = &copy});
  EXPECT_EQ(output, (Texts{"# note\na: b: c: foo 1", "# note\ncopy 1"}));
}

}  // namespace
