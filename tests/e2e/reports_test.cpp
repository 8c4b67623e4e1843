// The two reports of the real binary: the result table (-t) on a pipe, forced
// styles and a terminal, and the CSV report (-c), comments included; both
// against a closed pipe.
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

using expected::visible;

Invocation invocation(std::vector<std::string> args, std::map<std::string, std::string> env,
                      std::vector<std::pair<std::string, std::string>> files,
                      Stream out = Stream::Pipe) {
  Invocation result;
  result.args = std::move(args);
  result.env = std::move(env);
  result.files = std::move(files);
  result.out = out;
  return result;
}

const std::string kProgram = "x: input 1\ny: input 2\n- x y\n";
const std::string kInput = "5 -3 12\n0 7 1\n";

const std::string kPlainTable = R"(╭────────────────┬───┬─────┬────╮
│ ID             │ 0 │   1 │  2 │
│ Vstup 1        │ 5 │  -3 │ 12 │
│ Vstup 2        │ 0 │   7 │  1 │
├───┬────────────┼───┼─────┼────┤
│ 1 │ x: input 1 │ 5 │  -3 │ 12 │
│ 2 │ y: input 2 │ 0 │   7 │  1 │
├───┼────────────┼───┼─────┼────┤
│ 3 │ - x y      │ 5 │ -10 │ 11 │
╰───┴────────────┴───┴─────┴────╯
)";

const std::string kStyledTable = R"(╭────────────────┬───┬─────┬────╮
│ \e[1mID\e[0m             │ \e[1m0\e[0m │   \e[1m1\e[0m │  \e[1m2\e[0m │
│ \e[1mVstup 1\e[0m        │ \e[1m5\e[0m │  \e[1m-3\e[0m │ \e[1m12\e[0m │
│ \e[1mVstup 2\e[0m        │ \e[1m0\e[0m │   \e[1m7\e[0m │  \e[1m1\e[0m │
├───┬────────────┼───┼─────┼────┤
│ 1 │ x: input 1 │ 5 │  -3 │ 12 │
│ \e[2m2\e[0m │ \e[2my: input 2\e[0m │ \e[2m0\e[0m │   \e[2m7\e[0m │  \e[2m1\e[0m │
├───┼────────────┼───┼─────┼────┤
│ \e[1m3\e[0m │ \e[1m- x y\e[0m      │ \e[1m5\e[0m │ \e[1m-10\e[0m │ \e[1m11\e[0m │
╰───┴────────────┴───┴─────┴────╯
)";

TEST(Reports, TableStyles) {
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    Stream out;
    std::string expected;
  } cases[] = {
      {"pipe", {}, Stream::Pipe, kPlainTable},
      {"forced into a pipe", {{"CLICOLOR_FORCE", "1"}}, Stream::Pipe, kStyledTable},
      {"terminal", {{"TERM", "xterm"}}, Stream::Pty, kStyledTable},
      {"terminal with NO_COLOR", {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, Stream::Pty, kPlainTable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::Result result =
        e2e::run(invocation({"-t", "p", "in"}, c.env, {{"p", kProgram}, {"in", kInput}}, c.out));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(visible(result.out), c.expected);
    EXPECT_EQ(result.err, "");
  }
}

TEST(Reports, Csv) {
  const struct {
    const char* name;
    Invocation invocation;
    std::string expected;
  } cases[] = {
      // Forced styles do not reach the CSV report.
      {"inputs and results",
       invocation({"--csv", "p", "in"}, {{"CLICOLOR_FORCE", "1"}},
                  {{"p", kProgram}, {"in", kInput}}),
       R"(number,instruction,0,1,2
,input 1,5,-3,12
,input 2,0,7,1
1,x: input 1,5,-3,12
2,y: input 2,0,7,1
3,- x y,5,-10,11
)"},
      {"comments",
       invocation({"-c", "-i", "-n", "2", "p"}, {},
                  {{"p", "x: const +5 # five\ny:\n# second\ncopy x\n"}}),
       R"(number,instruction,0,1
1,"# five
x: const +5",5,5
2,"# second
y: copy x",5,5
)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::Result result = e2e::run(c.invocation);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.expected);
    EXPECT_EQ(result.err, "");
  }
}

TEST(Reports, ClosedPipe) {
  for (const char* option : {"-t", "-c"}) {
    SCOPED_TRACE(option);
    const e2e::Result result = e2e::run(
        invocation({option, "p", "in"}, {}, {{"p", kProgram}, {"in", kInput}}, Stream::ClosedPipe));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "Chyba: roura přerušena\n");
  }
}

}  // namespace
