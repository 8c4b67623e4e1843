#include "trevalo/input.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace trevalo {
namespace {

using Rows = std::vector<std::vector<std::int64_t>>;
using Kind = InputError::Kind;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(ParseInput, Accepts) {
  struct Case {
    std::string_view text;
    std::optional<std::size_t> cores;
    Rows rows;
    std::size_t expected_cores;
  };
  const Rows two_by_three{{1, 2, 3}, {4, 5, 6}};
  const Case cases[] = {
      {"1 2 3\n4 5 6\n", std::nullopt, two_by_three, 3},
      {"1 2 3\r\n4 5 6\r\n", std::nullopt, two_by_three, 3},
      {"1\t2\t3\n4\t5\t6\n", std::nullopt, two_by_three, 3},
      {"1 2 3\n4 5 6", std::nullopt, two_by_three, 3},
      {"\n\r\n1 2 3\n\n \t \n4 5 6\n\n\n", std::nullopt, two_by_three, 3},
      {"  1   2 3  \n\t4 5 6\t", std::nullopt, two_by_three, 3},
      {"1 2 3\n4 5 6\n", 3, two_by_three, 3},
      {"", 4, {}, 4},
      {"", 0, {}, 0},
      {" \n\t\r\n\n", 4, {}, 4},
      {"+5 -0 007", std::nullopt, {{5, 0, 7}}, 3},
      {"-9223372036854775808 9223372036854775807 -0009223372036854775808",
       std::nullopt,
       {{kMin, kMax, kMin}},
       3},
      // No-break space, ideographic space, next line, line and paragraph
      // separators are white space but only LF ends a line; so do a lone CR,
      // vertical tab and form feed.
      {"1\u00A02\u30003\n4\u00855\u20286", std::nullopt, two_by_three, 3},
      {"1\u20292\r3\n4\v5\f6\r\n", std::nullopt, two_by_three, 3},
      {"\u2003-1\u205F", std::nullopt, {{-1}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << c.text);
    const auto result = parse_input(c.text, c.cores);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->rows, c.rows);
    EXPECT_EQ(result->cores, c.expected_cores);
  }
}

TEST(ParseInput, Rejects) {
  struct Case {
    std::string_view text;
    std::optional<std::size_t> cores;
    InputError error;
    std::string_view message;
  };
  // The token, its line and its first byte in the line.
  const auto invalid = [](std::string_view token, std::size_t line = 1, std::size_t begin = 0) {
    return InputError{.kind = Kind::InvalidNumber,
                      .value = std::string(token),
                      .line = line,
                      .begin = begin,
                      .end = begin + token.size()};
  };
  const InputError empty{.kind = Kind::EmptyInput};
  // The first row of another length: its line and its length in bytes.
  const auto inconsistent = [](std::size_t line, std::size_t bytes) {
    return InputError{.kind = Kind::InconsistentRows, .line = line, .end = bytes};
  };
  const Case cases[] = {
      {"", std::nullopt, empty, "není možné odvodit počet jader ze vstupu, protože je prázný"},
      {"\n \t\n\r\n", std::nullopt, empty,
       "není možné odvodit počet jader ze vstupu, protože je prázný"},
      {"1 2\n3\n", std::nullopt, inconsistent(2, 1), "některé řádky mají různý počet hodnot"},
      {"1 2\n3 4 5\n", std::nullopt, inconsistent(2, 5), "některé řádky mají různý počet hodnot"},
      {"1 2\n\n3 4\r\n5\r\n6\n", std::nullopt, inconsistent(4, 2),
       "některé řádky mají různý počet hodnot"},
      // Rows of different lengths win over a core count that does not fit.
      {"1 2\n3\n", 5, inconsistent(2, 1), "některé řádky mají různý počet hodnot"},
      {"1 2\n3 4\n",
       3,
       {.kind = Kind::CoreCountMismatch, .cores = 3, .columns = 2},
       "vstup má 2 sloupců, ale procesor má 3 jader"},
      {"7\n",
       0,
       {.kind = Kind::CoreCountMismatch, .cores = 0, .columns = 1},
       "vstup má 1 sloupců, ale procesor má 0 jader"},
      // An invalid token wins over everything and ends the reading at once.
      {"1 x\n2\n", std::nullopt, invalid("x", 1, 2), "„x“ není platné číslo"},
      {"1 2\n3\n4 y z\n", 9, invalid("y", 3, 2), "„y“ není platné číslo"},
      {"1 - 2", std::nullopt, invalid("-", 1, 2), "„-“ není platné číslo"},
      {"1,2", std::nullopt, invalid("1,2"), "„1,2“ není platné číslo"},
      {"0x10", std::nullopt, invalid("0x10"), "„0x10“ není platné číslo"},
      {"1.5", std::nullopt, invalid("1.5"), "„1.5“ není platné číslo"},
      {"1e3", std::nullopt, invalid("1e3"), "„1e3“ není platné číslo"},
      {"9223372036854775808", std::nullopt, invalid("9223372036854775808"),
       "„9223372036854775808“ není platné číslo"},
      {"-9223372036854775809", std::nullopt, invalid("-9223372036854775809"),
       "„-9223372036854775809“ není platné číslo"},
      {"+", std::nullopt, invalid("+"), "„+“ není platné číslo"},
      {"+-5", std::nullopt, invalid("+-5"), "„+-5“ není platné číslo"},
      {"-+5", std::nullopt, invalid("-+5"), "„-+5“ není platné číslo"},
      {"--5", std::nullopt, invalid("--5"), "„--5“ není platné číslo"},
      {"5-", std::nullopt, invalid("5-"), "„5-“ není platné číslo"},
      {"1 2\r3x\r\n", std::nullopt, invalid("3x", 1, 4), "„3x“ není platné číslo"},
      // Digits outside ASCII are no digits; other characters stay inside the token.
      {"\u0661\u0662", std::nullopt, invalid("\u0661\u0662"), "„\u0661\u0662“ není platné číslo"},
      {"\uFF11", std::nullopt, invalid("\uFF11"), "„\uFF11“ není platné číslo"},
      {"12\u00E93 4", std::nullopt, invalid("12\u00E93"), "„12\u00E93“ není platné číslo"},
      {"1 x\u00A0y", std::nullopt, invalid("x", 1, 2), "„x“ není platné číslo"},
      // A byte order mark is not white space.
      {"\uFEFF1 2\n", std::nullopt, invalid("\uFEFF1"), "„\uFEFF1“ není platné číslo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << c.text);
    const auto result = parse_input(c.text, c.cores);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(result.error().message(), c.message);
  }
}

TEST(ParseInput, RowsHoldExactlyTheirValues) {
  const auto result = parse_input("1 2 3 4 5\n6 7 8 9 10\n11 12 13 14 15\n", std::nullopt);
  ASSERT_TRUE(result.has_value());
  for (const auto& row : result->rows) EXPECT_EQ(row.capacity(), row.size());
}

}  // namespace
}  // namespace trevalo
