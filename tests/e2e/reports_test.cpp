// The two reports of the real binary: the result table (-t) on a pipe, forced
// styles and a terminal, and the CSV report (-c), comments included, also of
// every shipped example; both against a closed pipe and a full disk.
#include <algorithm>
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

// Every shipped example, as CSV and as the plain line, gives the bytes recorded
// in tests/e2e/examples_csv by a build that kept every result to the end; the
// plain line is the values of the last record.
TEST(Reports, ShippedExamplesAsCsvAndPlain) {
  int checked = 0;
  for (const std::string& stem : e2e::example_names()) {
    SCOPED_TRACE(stem);
    std::vector<std::pair<std::string, std::string>> files{
        {"program.txt", e2e::source_file("examples/" + stem + ".trv")}};
    std::vector<std::string> args{"program.txt"};
    if (e2e::example_has(stem, "in")) {
      files.emplace_back("input.txt", e2e::source_file("examples/" + stem + ".in"));
      args.emplace_back("input.txt");
    }
    const std::string csv = e2e::source_file("tests/e2e/examples_csv/" + stem + ".csv");
    std::vector<std::string> csv_args{"-c"};
    csv_args.insert(csv_args.end(), args.begin(), args.end());
    const e2e::Result as_csv = e2e::run(invocation(csv_args, {}, files));
    EXPECT_EQ(as_csv.status, 0);
    EXPECT_EQ(as_csv.err, "");
    EXPECT_EQ(as_csv.out, csv);

    // The last record without its number and text, spaces for commas.
    ASSERT_TRUE(csv.ends_with('\n'));
    std::string last = csv.substr(csv.rfind('\n', csv.size() - 2) + 1);
    last.erase(0, last.find(',', last.find(',') + 1) + 1);
    std::ranges::replace(last, ',', ' ');
    const e2e::Result plain = e2e::run(invocation(args, {}, files));
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, last);
    ++checked;
  }
  EXPECT_GE(checked, 3);
}

// The report cannot be written: the first failed write ends the run. Long
// reports fail while the program still runs (each record of 1000 values
// overflows the buffer), short ones at the final flush.
TEST(Reports, WriteFailures) {
  std::string chain = "id\n";
  for (int k = 1; k < 20; ++k) chain += "left " + std::to_string(k) + "\n";
  // A comment line of a million characters widens all 50,000 rows: a table of
  // some 50 GB, which the first failed write ends (rendering it all would
  // take minutes, well past the harness's limit).
  std::string wide = "# " + std::string(1'000'000, 'x') + "\n";
  for (int k = 0; k < 50'000; ++k) wide += "const 1\n";
  const struct {
    const char* name;
    Invocation invocation;
    const char* err;
  } cases[] = {
      {"table, closed pipe",
       invocation({"-t", "p", "in"}, {}, {{"p", kProgram}, {"in", kInput}}, Stream::ClosedPipe),
       "Chyba: roura přerušena\n"},
      {"short CSV, closed pipe",
       invocation({"-c", "p", "in"}, {}, {{"p", kProgram}, {"in", kInput}}, Stream::ClosedPipe),
       "Chyba: roura přerušena\n"},
      {"short CSV, full disk",
       invocation({"-c", "p", "in"}, {}, {{"p", kProgram}, {"in", kInput}}, Stream::DevFull),
       "Chyba: došlo místo na disku\n"},
      {"long CSV, closed pipe",
       invocation({"-c", "-n", "1000", "p"}, {}, {{"p", chain}}, Stream::ClosedPipe),
       "Chyba: roura přerušena\n"},
      {"long CSV, full disk",
       invocation({"-c", "-n", "1000", "p"}, {}, {{"p", chain}}, Stream::DevFull),
       "Chyba: došlo místo na disku\n"},
      {"wide table, full disk",
       invocation({"-t", "-i", "-n", "1", "p"}, {}, {{"p", wide}}, Stream::DevFull),
       "Chyba: došlo místo na disku\n"},
      {"wide table, closed pipe",
       invocation({"-t", "-i", "-n", "1", "p"}, {}, {{"p", wide}}, Stream::ClosedPipe),
       "Chyba: roura přerušena\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::Result result = e2e::run(c.invocation);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
