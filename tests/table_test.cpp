#include "table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "expected_text.hpp"
#include "report_data.hpp"
#include "trevalo/instruction.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/style.hpp"
#include "trevalo/vector.hpp"

namespace trevalo {
namespace {

using testing::kMax;
using testing::kMin;
using testing::Report;
using testing::values;

// The table as written through a styled stream with styles on or off, on a
// terminal or not.
std::string written(const Report& report, bool styles, bool terminal = false) {
  io::StringSink sink;
  style::StyledStream stream(sink, styles, terminal);
  const auto result = write_table(stream, report.data());
  EXPECT_TRUE(result.has_value());
  return sink.data;
}

using expected::visible;

// The data of the worked example: three cores, two input rows, three results.
Report example() {
  return {3,
          {values({5, -3, 12}), values({0, 7, 1})},
          {values({5, 4, 13}), values({10, 8, 26}), values({-1, 100, 2})},
          {"alpha", "beta gamma", "delta"}};
}

// Two results whose texts carry comment lines (the comments flag), the
// middle one of three rows so that it is dim.
Report with_comment_lines() {
  return {2,
          {},
          {Vector::uniform(5, 2), Vector::uniform(5, 2), Vector::uniform(10, 2)},
          {"x: const 5", "# hi\ny: copy x", "# sum\n+ x y"}};
}

TEST(Table, LayoutWithoutStyles) {
  const struct {
    const char* name;
    Report report;
    std::string expected;
  } cases[] = {
      {"example", example(), R"(╭────────────────┬────┬─────┬────╮
│ ID             │  0 │   1 │  2 │
│ Vstup 1        │  5 │  -3 │ 12 │
│ Vstup 2        │  0 │   7 │  1 │
├───┬────────────┼────┼─────┼────┤
│ 1 │ alpha      │  5 │   4 │ 13 │
│ 2 │ beta gamma │ 10 │   8 │ 26 │
├───┼────────────┼────┼─────┼────┤
│ 3 │ delta      │ -1 │ 100 │  2 │
╰───┴────────────┴────┴─────┴────╯
)"},
      // No input rows and one instruction: a single separator right under
      // the header.
      {"no inputs, one result",
       {2, {}, {Vector::uniform(5, 2)}, {"const 5"}},
       R"(╭─────────────┬───┬───╮
│ ID          │ 0 │ 1 │
├───┬─────────┼───┼───┤
│ 1 │ const 5 │ 5 │ 5 │
╰───┴─────────┴───┴───╯
)"},
      {"two results",
       {1, {values({7})}, {values({7}), values({14})}, {"input 1", "+ 1 1"}},
       R"(╭─────────────┬────╮
│ ID          │  0 │
│ Vstup 1     │  7 │
├───┬─────────┼────┤
│ 1 │ input 1 │  7 │
├───┼─────────┼────┤
│ 2 │ + 1 1   │ 14 │
╰───┴─────────┴────╯
)"},
      // No core columns; "Vstup 1" widens the number column by one.
      {"no cores", {0, {values({})}, {values({})}, {"id"}}, R"(╭─────────╮
│ ID      │
│ Vstup 1 │
├────┬────┤
│  1 │ id │
╰────┴────╯
)"},
      // Each label one character too wide goes to the number column.
      {"long labels",
       {1,
        {values({0}), values({1}), values({2}), values({3}), values({4}), values({5}), values({6}),
         values({7}), values({8}), values({9})},
        {values({1}), values({2})},
        {"ab", "cd"}},
       R"(╭──────────┬───╮
│ ID       │ 0 │
│ Vstup 1  │ 0 │
│ Vstup 2  │ 1 │
│ Vstup 3  │ 2 │
│ Vstup 4  │ 3 │
│ Vstup 5  │ 4 │
│ Vstup 6  │ 5 │
│ Vstup 7  │ 6 │
│ Vstup 8  │ 7 │
│ Vstup 9  │ 8 │
│ Vstup 10 │ 9 │
├─────┬────┼───┤
│   1 │ ab │ 1 │
├─────┼────┼───┤
│   2 │ cd │ 2 │
╰─────┴────┴───╯
)"},
      // Comment lines make a row higher; numbers stay on its first line.
      {"comment lines", with_comment_lines(),
       R"(╭────────────────┬────┬────╮
│ ID             │  0 │  1 │
├───┬────────────┼────┼────┤
│ 1 │ x: const 5 │  5 │  5 │
│ 2 │ # hi       │  5 │  5 │
│   │ y: copy x  │    │    │
├───┼────────────┼────┼────┤
│ 3 │ # sum      │ 10 │ 10 │
│   │ + x y      │    │    │
╰───┴────────────┴────┴────╯
)"},
      // Wide characters take two columns, combining marks none.
      {"wide and combining",
       {1,
        {},
        {Vector::uniform(1, 1), Vector::uniform(1, 1)},
        {"数据: const 1", "e\u0301: copy 1"}},
       R"(╭───────────────────┬───╮
│ ID                │ 0 │
├───┬───────────────┼───┤
│ 1 │ 数据: const 1 │ 1 │
├───┼───────────────┼───┤
│ 2 │ )"
       "e\u0301"
       R"(: copy 1     │ 1 │
╰───┴───────────────┴───╯
)"},
      {"64-bit extremes",
       {2, {values({kMin, kMax})}, {values({kMax, kMin}), Vector::uniform(kMin, 2)}, {"a", "b"}},
       R"(╭─────────┬──────────────────────┬──────────────────────╮
│ ID      │                    0 │                    1 │
│ Vstup 1 │ -9223372036854775808 │  9223372036854775807 │
├────┬────┼──────────────────────┼──────────────────────┤
│  1 │ a  │  9223372036854775807 │ -9223372036854775808 │
├────┼────┼──────────────────────┼──────────────────────┤
│  2 │ b  │ -9223372036854775808 │ -9223372036854775808 │
╰────┴────┴──────────────────────┴──────────────────────╯
)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.report, false), c.expected);
  }
}

// On a terminal the texts' control characters show as stand-ins also without
// styles: a carriage return, a form feed or a C1 CSI raw would move the cursor
// over the frame. Elsewhere the stripped text keeps its layout controls.
TEST(Table, StandInsOnATerminalWithoutStyles) {
  const Report report{1, {}, {Vector::uniform(1, 1)}, {"# a\rb\fc\u009bd\x1b]0;t\x07\nconst 1"}};
  EXPECT_EQ(written(report, false, true), R"(╭─────────────────────┬───╮
│ ID                  │ 0 │
├───┬─────────────────┼───┤
│ 1 │ # a␍b␌c�d␛]0;t␇ │ 1 │
│   │ const 1         │   │
╰───┴─────────────────┴───╯
)");
  EXPECT_EQ(written(report, false, false),
            "╭─────────────┬───╮\n"
            "│ ID          │ 0 │\n"
            "├───┬─────────┼───┤\n"
            "│ 1 │ # a\rb\fc\u009bd  │ 1 │\n"
            "│   │ const 1 │   │\n"
            "╰───┴─────────┴───╯\n");
}

TEST(Table, StylesPerRow) {
  const struct {
    const char* name;
    Report report;
    std::string expected;
  } cases[] = {
      // Header and inputs bold, result 1 plain, 2 dim, the last bold.
      {"example", example(),
       R"(╭────────────────┬────┬─────┬────╮
│ \e[1mID\e[0m             │  \e[1m0\e[0m │   \e[1m1\e[0m │  \e[1m2\e[0m │
│ \e[1mVstup 1\e[0m        │  \e[1m5\e[0m │  \e[1m-3\e[0m │ \e[1m12\e[0m │
│ \e[1mVstup 2\e[0m        │  \e[1m0\e[0m │   \e[1m7\e[0m │  \e[1m1\e[0m │
├───┬────────────┼────┼─────┼────┤
│ 1 │ alpha      │  5 │   4 │ 13 │
│ \e[2m2\e[0m │ \e[2mbeta gamma\e[0m │ \e[2m10\e[0m │   \e[2m8\e[0m │ \e[2m26\e[0m │
├───┼────────────┼────┼─────┼────┤
│ \e[1m3\e[0m │ \e[1mdelta\e[0m      │ \e[1m-1\e[0m │ \e[1m100\e[0m │  \e[1m2\e[0m │
╰───┴────────────┴────┴─────┴────╯
)"},
      // Of four results only the second is dim; the last is never dim.
      {"four results",
       {1,
        {},
        {Vector::uniform(1, 1), Vector::uniform(2, 1), Vector::uniform(3, 1),
         Vector::uniform(4, 1)},
        {"a", "b", "c", "d"}},
       R"(╭───────┬───╮
│ \e[1mID\e[0m    │ \e[1m0\e[0m │
├───┬───┼───┤
│ 1 │ a │ 1 │
│ \e[2m2\e[0m │ \e[2mb\e[0m │ \e[2m2\e[0m │
│ 3 │ c │ 3 │
├───┼───┼───┤
│ \e[1m4\e[0m │ \e[1md\e[0m │ \e[1m4\e[0m │
╰───┴───┴───╯
)"},
      // Each line of a multi-line cell opens its style; all but the last
      // end with normal intensity, the last with the reset.
      {"comment lines", with_comment_lines(),
       R"(╭────────────────┬────┬────╮
│ \e[1mID\e[0m             │  \e[1m0\e[0m │  \e[1m1\e[0m │
├───┬────────────┼────┼────┤
│ 1 │ x: const 5 │  5 │  5 │
│ \e[2m2\e[0m │ \e[2m# hi\e[22m       │  \e[2m5\e[0m │  \e[2m5\e[0m │
│   │ \e[2my: copy x\e[0m  │    │    │
├───┼────────────┼────┼────┤
│ \e[1m3\e[0m │ \e[1m# sum\e[22m      │ \e[1m10\e[0m │ \e[1m10\e[0m │
│   │ \e[1m+ x y\e[0m      │    │    │
╰───┴────────────┴────┴────╯
)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visible(written(c.report, true)), c.expected);
  }
}

// The machine's own inputs and results, Uniform and Stored alike.
TEST(Table, ReadsTheMachine) {
  Machine machine(2, {{3, -4}});
  machine.exec(Input{0});
  machine.exec(Const{7});
  machine.exec(Id{});
  const std::vector<std::string> texts = {"input 1", "const 7", "id"};
  io::StringSink sink;
  style::StyledStream stream(sink, false);
  ASSERT_TRUE(write_table(stream, machine, texts).has_value());
  EXPECT_EQ(sink.data, R"(╭─────────────┬───┬────╮
│ ID          │ 0 │  1 │
│ Vstup 1     │ 3 │ -4 │
├───┬─────────┼───┼────┤
│ 1 │ input 1 │ 3 │ -4 │
│ 2 │ const 7 │ 7 │  7 │
├───┼─────────┼───┼────┤
│ 3 │ id      │ 0 │  1 │
╰───┴─────────┴───┴────╯
)");
}

// A sink that takes `capacity` bytes and then fails like a closed pipe.
class BrokenSink final : public io::Sink {
 public:
  explicit BrokenSink(std::size_t capacity) : capacity_(capacity) {}
  std::expected<void, std::error_code> write_all(std::string_view bytes) override {
    if (bytes.size() > capacity_) {
      return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    }
    capacity_ -= bytes.size();
    data += bytes;
    return {};
  }
  std::string data;

 private:
  std::size_t capacity_;
};

// A table of several hundred kilobytes, which the stream gets in pieces.
Report large_report() {
  Report report{4, {values({1, -2, 3, -4})}, {}, {}};
  for (std::int64_t k = 0; k < 5000; ++k) {
    report.results.push_back(k % 3 == 0 ? Vector::uniform(k, 4) : values({k, -k, k * k, 7}));
    report.texts.push_back(k % 5 == 0 ? "# comment\nconst " + std::to_string(k) : "id");
  }
  return report;
}

TEST(Table, WrittenInPiecesAsRendered) {
  const Report report = large_report();
  const std::string table = render_table(report.data());
  ASSERT_GT(table.size(), 200'000U);
  EXPECT_EQ(written(report, true), table + "\n");
  EXPECT_EQ(written(report, false), style::strip(table) + "\n");
}

TEST(Table, ReturnsTheWriteError) {
  const Report report = large_report();
  for (const std::size_t capacity : {std::size_t{0}, std::size_t{10000}}) {
    SCOPED_TRACE(capacity);
    BrokenSink sink(capacity);
    {
      style::StyledStream stream(sink, false);
      const auto result = write_table(stream, report.data());
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), std::make_error_code(std::errc::broken_pipe));
    }
    // Whole buffers went out before the failure, nothing after it.
    EXPECT_EQ(sink.data.size(), capacity / 8192 * 8192);
  }
}

// Every row is as wide as the widest text: one comment line of 100,000
// characters over 2,000 instructions makes a table of some 200 MB.
Report wide_report() {
  Report report{1, {}, {}, {}};
  for (std::int64_t k = 0; k < 2000; ++k) {
    report.results.push_back(Vector::uniform(k, 1));
    report.texts.push_back("const " + std::to_string(k));
  }
  report.texts[0] = "# " + std::string(100'000, 'x') + "\nconst 0";
  return report;
}

// The first refused piece ends the rendering: no further row is formatted,
// counted in pieces and bytes rendered.
TEST(Table, RenderingEndsAtTheFirstRefusedPiece) {
  const Report report = wide_report();
  for (const std::size_t refused : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(refused);
    std::size_t pieces = 0;
    std::size_t bytes = 0;
    const bool complete =
        render_table_in_pieces(report.data(), false, false, [&](std::string_view piece) {
          ++pieces;
          bytes += piece.size();
          return pieces < refused;
        });
    EXPECT_FALSE(complete);
    EXPECT_EQ(pieces, refused);
    // Each piece holds the rows rendered since the last one: here one row of
    // about 100 KB, or the top lines with the first row.
    EXPECT_LT(bytes, (refused + 4) * 100'010 * 3);
  }
}

TEST(Table, AFullDiskEndsTheTableAtOnce) {
  // Counts what reaches the sink, which fails every write like a full disk.
  class FullSink final : public io::Sink {
   public:
    std::expected<void, std::error_code> write_all(std::string_view bytes) override {
      ++calls;
      offered += bytes.size();
      return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
    }
    std::size_t calls = 0;
    std::size_t offered = 0;
  };
  const Report report = wide_report();
  FullSink sink;
  {
    style::StyledStream stream(sink, false);
    const auto result = write_table(stream, report.data());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::make_error_code(std::errc::no_space_on_device));
  }
  // One attempt, with the first piece (the top lines and the first row).
  EXPECT_EQ(sink.calls, 1U);
  EXPECT_LT(sink.offered, 5 * 100'010 * 3);
}

}  // namespace
}  // namespace trevalo
