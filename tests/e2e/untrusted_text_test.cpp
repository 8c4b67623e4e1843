// Text the tool did not write (program and input files, paths, arguments, the
// program name) on a terminal and in pipes: on a terminal its control
// characters arrive as visible stand-ins, with styles or without (NO_COLOR, a
// dumb terminal), and the table stays aligned; in a
// pipe escape sequences are stripped one piece at a time, so they never eat
// the tool's own text; CSV into a pipe keeps its bytes.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expected_text.hpp"
#include "harness.hpp"

namespace {

using e2e::Invocation;
using e2e::Stream;

// Sequences none of which the tool writes itself, so any ESC left after the
// tool's own styles are taken out came from the user's text.
const std::string kHostile = "\x1b]0;HACKED\x07 \x1b[2J\x9b";  // raw 0x9B is not UTF-8
const std::string kHostileText = "\x1b]0;HACKED\x07 \x1b[2J\u009b\x7f";
const std::string kHostileWord = "\x1b]0;HACKED\x07\x1b[2J\u009b\x7f";  // no white space

// The styles the tool writes.
constexpr std::string_view kOwnStyles[] = {"\x1b[0m",  "\x1b[1m",  "\x1b[2m", "\x1b[4m",
                                           "\x1b[22m", "\x1b[31m", "\x1b[39m"};

std::string without_own_styles(std::string text) {
  for (const std::string_view style : kOwnStyles) {
    for (std::size_t at = text.find(style); at != std::string::npos; at = text.find(style, at)) {
      text.erase(at, style.size());
    }
  }
  return text;
}

// The code points of UTF-8 `text`; an invalid byte fails the test.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> result;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    if ((lead >= 0x80 && lead < 0xc2) || lead > 0xf4 || i + length > text.size()) {
      ADD_FAILURE() << "not UTF-8 at byte " << i;
      return result;
    }
    char32_t c = length == 1 ? lead : lead & (0x7fU >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) {
        ADD_FAILURE() << "not UTF-8 at byte " << i + k;
        return result;
      }
      c = (c << 6) | (next & 0x3fU);
    }
    result.push_back(c);
    i += length;
  }
  return result;
}

// No control character but the line feed, besides the tool's own styles.
void expect_no_foreign_controls(const std::string& written) {
  for (const char32_t c : code_points(without_own_styles(written))) {
    EXPECT_FALSE((c < 0x20 && c != '\n') || (c >= 0x7f && c <= 0x9f))
        << "U+" << std::hex << static_cast<std::uint32_t>(c) << " in "
        << expected::visible(written);
  }
}

Invocation on_terminal(std::vector<std::string> args,
                       std::vector<std::pair<std::string, std::string>> files) {
  Invocation result;
  result.args = std::move(args);
  result.env = {{"TERM", "xterm"}};
  result.files = std::move(files);
  result.out = Stream::Pty;
  result.err = Stream::Pty;
  return result;
}

// Columns of each line of a table whose characters are all one column wide.
std::vector<std::size_t> line_widths(const std::string& table) {
  std::vector<std::size_t> widths{0};
  for (const char32_t c : code_points(without_own_styles(table))) {
    if (c == '\n') {
      widths.push_back(0);
    } else {
      ++widths.back();
    }
  }
  widths.pop_back();  // after the final line feed
  return widths;
}

const std::string kProgram = "# " + kHostileText + "\nx: const 1 # tab\there\nconst 2 # a\x1b[\n";

TEST(UntrustedText, TableOnATerminalShowsStandInsAndStaysAligned) {
  const e2e::Result result = e2e::run(on_terminal({"-t", "-i", "-n", "2", "p"}, {{"p", kProgram}}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(expected::visible(result.out), R"(╭──────────────────────────┬───┬───╮
│ \e[1mID\e[0m                       │ \e[1m0\e[0m │ \e[1m1\e[0m │
├───┬──────────────────────┼───┼───┤
│ 1 │ # ␛]0;HACKED␇ ␛[2J�␡ │ 1 │ 1 │
│   │ # tab here           │   │   │
│   │ x: const 1           │   │   │
├───┼──────────────────────┼───┼───┤
│ \e[1m2\e[0m │ \e[1m# a␛[\e[22m                │ \e[1m2\e[0m │ \e[1m2\e[0m │
│   │ \e[1mconst 2\e[0m              │   │   │
╰───┴──────────────────────┴───┴───╯
)");
  expect_no_foreign_controls(result.out);
  const std::vector<std::size_t> widths = line_widths(result.out);
  for (const std::size_t width : widths) EXPECT_EQ(width, widths.front());
}

// Colour turned off takes away the styles, not the stand-ins: a carriage
// return would send the cursor back over the row's number and frame, a form
// feed would break the row, a C1 CSI or an OSC would reach the terminal.
TEST(UntrustedText, TableOnATerminalWithoutStylesShowsStandIns) {
  const std::string program =
      "# a\rb\fc\u009b2Jd\x1b]0;x\x07"
      "e\nconst 1 # \x1b[2J\n";
  for (const auto& [variable, value] : {std::pair{"NO_COLOR", "1"}, std::pair{"TERM", "dumb"}}) {
    SCOPED_TRACE(variable);
    Invocation invocation = on_terminal({"-t", "-i", "-n", "1", "p"}, {{"p", program}});
    invocation.env[variable] = value;
    const e2e::Result result = e2e::run(invocation);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, R"(╭────────────────────────┬───╮
│ ID                     │ 0 │
├───┬────────────────────┼───┤
│ 1 │ # a␍b␌c�2Jd␛]0;x␇e │ 1 │
│   │ # ␛[2J             │   │
│   │ const 1            │   │
╰───┴────────────────────┴───╯
)");
    expect_no_foreign_controls(result.out);
  }
}

TEST(UntrustedText, NothingFromUserTextDrivesTheTerminal) {
  const struct {
    const char* name;
    Invocation invocation;
  } cases[] = {
      {"table", on_terminal({"-t", "-i", "-n", "2", "p"}, {{"p", kProgram}})},
      {"csv", on_terminal({"-c", "-i", "-n", "2", "p"}, {{"p", kProgram}})},
      {"unknown instruction", on_terminal({"-n", "1", "p"}, {{"p", "foo" + kHostileWord + "\n"}})},
      {"undefined label", on_terminal({"-n", "1", "p"}, {{"p", "copy a" + kHostileWord + "\n"}})},
      {"invalid label", on_terminal({"-n", "1", "p"}, {{"p", "a\u009b: const 1\n"}})},
      {"invalid number in the input",
       on_terminal({"p", "in"}, {{"p", "id\n"}, {"in", "1 x" + kHostileWord + "\n"}})},
      {"missing path", on_terminal({"p" + kHostile}, {})},
      {"core count", on_terminal({"-n", kHostile, "p"}, {})},
      {"unknown option", on_terminal({"--x" + kHostile}, {})},
      {"surplus argument", on_terminal({"p", "in", kHostile}, {})},
      {"program name in the usage text",
       [] {
         Invocation help = on_terminal({"-h"}, {});
         help.argv0 = "trevalo" + kHostile;
         return help;
       }()},
  };
  // With styles, and without them: colour off or a dumb terminal.
  const std::map<std::string, std::string> environments[] = {
      {{"TERM", "xterm"}}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, {{"TERM", "dumb"}}};
  for (const auto& c : cases) {
    for (const auto& env : environments) {
      SCOPED_TRACE(std::string(c.name) + (env.contains("NO_COLOR") ? ", NO_COLOR" : ", TERM=") +
                   env.at("TERM"));
      Invocation invocation = c.invocation;
      invocation.env = env;
      const e2e::Result result = e2e::run(invocation);
      EXPECT_FALSE(result.out.empty() && result.err.empty());
      expect_no_foreign_controls(result.out);
      expect_no_foreign_controls(result.err);
    }
  }
}

TEST(UntrustedText, StrippingInAPipeEatsNoText) {
  const std::string table_with_cut_sequence = R"(╭─────────────┬───╮
│ ID          │ 0 │
├───┬─────────┼───┤
│ 1 │ # a     │ 1 │
│   │ const 1 │   │
╰───┴─────────┴───╯
)";
  Invocation help;
  help.args = {"-x"};
  help.argv0 = "trevalo\x1b";
  const e2e::Case cases[] = {
      {"unknown instruction ending in ESC",
       {.args = {"-n", "1", "p"}, .files = {{"p", "foo\x1b\n"}}},
       1,
       "",
       "Chyba na řádku 1: instrukce s názvem „foo“ neexistuje\n"},
      {"core count ending in ESC",
       {.args = {"-n", "x\x1b", "p"}},
       3,
       "",
       "Chyba: hodnota „x“ není platná\n" + expected::plain_usage("trevalo")},
      {"missing path with ESC before a letter",
       {.args = {"p\x1b\xc3\xa9\tx"}},
       2,
       "",
       "Chyba: nepodařilo se přečíst \"pé\tx\": soubor nenalezen\n"},
      {"comment ending in ESC [",
       {.args = {"-t", "-i", "-n", "1", "p"}, .files = {{"p", "# a\x1b[\nconst 1\n"}}},
       0,
       table_with_cut_sequence,
       ""},
      {"program name ending in ESC", help, 3, "",
       "Chyba: neznámý přepínač -x\n" + expected::plain_usage("trevalo")},
  };
  for (const e2e::Case& c : cases) e2e::expect_case(c);
}

TEST(UntrustedText, CsvIntoAPipeKeepsItsBytes) {
  Invocation csv;
  csv.args = {"-c", "-n", "1", "p"};
  csv.files = {{"p", "const 1 # " + kHostileText + "\tend\r\n"}};
  csv.args.insert(csv.args.begin(), "-i");
  const e2e::Result result = e2e::run(csv);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "number,instruction,0\n1,\"# " + kHostileText + "\tend\nconst 1\",1\n");
}

}  // namespace
