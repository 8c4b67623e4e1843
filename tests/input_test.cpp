#include "trevalo/input.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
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

// Numbers are read 16 bytes at a time where the text has room around them, and
// byte by byte elsewhere: every token is tried at every offset from the
// start of a line, before every kind of end, with and without room after it.
TEST(ParseInput, TokensAtEveryOffset) {
  struct Case {
    std::string_view token;
    std::optional<std::int64_t> value;  // nullopt: the token is invalid
  };
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+0", 0},
      {"7", 7},
      {"-7", -7},
      {"+7", 7},
      {"12345678", 12345678},
      {"-1234567", -1234567},
      {"123456789", 123456789},
      {"-12345678", -12345678},
      {"123456789012345", 123456789012345},
      {"-123456789012345", -123456789012345},
      {"+123456789012345", 123456789012345},
      {"1234567890123456", 1234567890123456},
      {"-1234567890123456", -1234567890123456},
      {"12345678901234567", 12345678901234567},
      {"-12345678901234567", -12345678901234567},
      {"1234567890123456789", 1234567890123456789},
      {"-1234567890123456789", -1234567890123456789},
      {"9223372036854775807", kMax},
      {"+9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"-9223372036854775807", kMin + 1},
      {"9223372036854775806", kMax - 1},
      {"0000000000000009223372036854775807", kMax},
      {"-0000000000000000000000000000000001", -1},
      {"00000000000000000", 0},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"9999999999999999999", std::nullopt},
      {"-9999999999999999999", std::nullopt},
      {"10000000000000000000", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"1-", std::nullopt},
      {"12345678x", std::nullopt},
      {"1234567890123456x", std::nullopt},
      {"1234567890123456789x", std::nullopt},
      {"x1234567890123456", std::nullopt},
      // Digits of other scripts next to ASCII ones, and characters that look
      // like white space but are none (zero-width space, byte order mark).
      {"12\u0663", std::nullopt},
      {"\u066312", std::nullopt},
      {"123456789012345\uFF16", std::nullopt},
      {"-\uFF11", std::nullopt},
      {"5\u200B", std::nullopt},
      {"\uFEFF5", std::nullopt},
      {"5\u00E9", std::nullopt},
  };
  // What may end a token: ASCII and other White_Space, a line feed, the end.
  const std::string_view ends[] = {" ", "\t", "\r\n", "\n", "\v", "\u00A0", "\u2007", "\u3000", ""};
  for (const Case& c : cases) {
    for (std::size_t before = 0; before <= 40; ++before) {
      for (const std::string_view end : ends) {
        for (const bool room : {false, true}) {
          // `before` bytes of "4 4 4 ..." (a value and a space each), then the
          // token; when there is room, more values follow on the line.
          std::string text;
          std::vector<std::int64_t> row;
          for (std::size_t k = 0; k + 2 <= before; k += 2) {
            text += "4 ";
            row.push_back(4);
          }
          if (before % 2 == 1) text += ' ';
          text += c.token;
          text += end;
          if (c.value) row.push_back(*c.value);
          Rows rows{row};
          if (room && end.ends_with('\n')) {
            // Room on the lines after: the same line a dozen times more.
            const std::string line = text;
            for (int k = 0; k < 12; ++k) text += line;
            rows.assign(13, row);
          } else if (room && !end.empty()) {
            text += " 5 66 777 8888 99999 -1 -22 -333 -4444";
            rows.front().insert(rows.front().end(),
                                {5, 66, 777, 8888, 99999, -1, -22, -333, -4444});
          }
          SCOPED_TRACE(testing::Message() << "text: " << text);
          const auto result = parse_input(text, std::nullopt);
          if (c.value) {
            ASSERT_TRUE(result.has_value()) << result.error().message();
            EXPECT_EQ(result->rows, rows);
          } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind, Kind::InvalidNumber);
            EXPECT_EQ(result.error().value, c.token);
            EXPECT_EQ(result.error().line, 1U);
          }
        }
      }
    }
  }
}

// Every length of digits from 1 to 20 at every offset, against from_chars.
TEST(ParseInput, DigitRunsOfEveryLength) {
  const std::string_view digits = "98765432109876543210";
  for (std::size_t length = 1; length <= digits.size(); ++length) {
    for (const std::string_view sign : {"", "-", "+"}) {
      const std::string token = std::string(sign) + std::string(digits.substr(0, length));
      std::int64_t expected = 0;
      const char* const first = token.data() + (sign == "+" ? 1 : 0);
      const auto [end, error] = std::from_chars(first, token.data() + token.size(), expected);
      const bool valid = error == std::errc{} && end == token.data() + token.size();
      for (std::size_t before = 0; before <= 24; ++before) {
        const std::string text = std::string(before, ' ') + token + " 1 2 3 4 5 6 7 8 9 10 11\n";
        SCOPED_TRACE(testing::Message() << "text: " << text);
        const auto result = parse_input(text, std::nullopt);
        ASSERT_EQ(result.has_value(), valid);
        if (valid) {
          EXPECT_EQ(result->rows.front().front(), expected);
        }
      }
    }
  }
}

// Long lines of numbers of every length and sign, apart by one space mostly
// (the case read a block of 16 bytes at a time, several numbers to a block,
// some hundreds of values at a time) and by other blanks now and then: the
// rows are the numbers as from_chars reads them, and a faulty token among
// them is found with its line and bytes.
TEST(ParseInput, LongLinesAsAPlainReaderReadsThem) {
  std::mt19937 random(11);
  const auto below = [&random](unsigned bound) { return static_cast<unsigned>(random() % bound); };
  const std::string_view gaps[] = {" ", " ", " ", " ", " ", " ", " ", "  ", "\t", " \t "};
  const std::string_view faults[] = {
      "1-2", "+-3", "--4", "12a", "-", "+", "99999999999999999999", "1234567890123456x", "5\u00E9"};
  for (int round = 0; round < 40; ++round) {
    std::string text;
    Rows rows(3);
    const unsigned values = 250 + below(800);
    for (auto& row : rows) {
      for (unsigned k = 0; k < values; ++k) {
        if (k > 0) text += gaps[below(std::size(gaps))];
        const unsigned digits = 1 + below(19);
        std::string token(below(4) == 0 ? (below(2) == 0 ? "-" : "+") : "");
        for (unsigned d = 0; d < digits; ++d) {
          // 19 digits stay in range below 9 * 10^18.
          token += static_cast<char>('0' + below(d == 0 && digits == 19 ? 9 : 10));
        }
        std::int64_t value = 0;
        const char* const first = token.data() + (token.front() == '+' ? 1 : 0);
        const auto [end, error] = std::from_chars(first, token.data() + token.size(), value);
        ASSERT_TRUE(error == std::errc{} && end == token.data() + token.size()) << token;
        text += token;
        row.push_back(value);
      }
      text += below(2) == 0 ? "\n" : " \r\n";
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    const auto result = parse_input(text, std::nullopt);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->rows, rows);

    // A fault in place of a token of the second line.
    const std::size_t second = text.find('\n') + 1;
    const std::size_t third = text.find('\n', second) + 1;
    std::size_t at = text.find(' ', second + below(static_cast<unsigned>(third - second) / 2));
    while (text[at] == ' ' || text[at] == '\t') ++at;
    const std::size_t token_end = text.find_first_of(" \t\r\n", at);
    const std::string_view fault = faults[below(std::size(faults))];
    const std::string faulty = text.substr(0, at) + std::string(fault) + text.substr(token_end);
    const auto rejected = parse_input(faulty, std::nullopt);
    ASSERT_FALSE(rejected.has_value()) << fault;
    EXPECT_EQ(rejected.error(), (InputError{.kind = Kind::InvalidNumber,
                                            .value = std::string(fault),
                                            .line = 2,
                                            .begin = at - second,
                                            .end = at - second + fault.size()}));
  }
}

TEST(ParseInput, RowsHoldExactlyTheirValues) {
  // The first row is reserved for the words on its line, counted at ASCII
  // white space only: the count is too high when other white space stands
  // alone, and too low when it separates values.
  for (const std::string_view text : {"1 2 3 4 5\n6 7 8 9 10\n11 12 13 14 15\n",
                                      "1 \u00A0 2 \u3000 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n1 "
                                      "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n",
                                      "1\u00A02\u30003 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n1 2 3 "
                                      "4 5 6 7 8 9 10 11 12 13 14 15 16 17\n"}) {
    SCOPED_TRACE(testing::Message() << "text: " << text);
    const auto result = parse_input(text, std::nullopt);
    ASSERT_TRUE(result.has_value());
    for (const auto& row : result->rows) EXPECT_EQ(row.capacity(), row.size());
  }
}

// A text read in pieces that end at line feeds reads as the whole text, cut
// at every combination of its line ends: rows, the core count, and every
// kind of fault with its line and bytes.
TEST(InputReader, PiecesReadAsTheWholeText) {
  const std::string_view texts[] = {
      "1 2 3\n4 5 6\n",
      "1 2 3\r\n\n4 5 6",
      "\n\n1\u00A02\u30003\n4\u00855\u20286\n\n",
      "1 2\n3 4\n5 6 7\n8\n",
      "1 2\n3 4\n5",
      "1 2\n3 4\n\n 5 x\n6\n",
      "1 2\n3 4\n5 \u00E9\n",
      "-9223372036854775808 9223372036854775807\n+0 -0\n",
      "1 2\n3 4\n",
      "",
      "\n \n",
  };
  for (const std::string_view text : texts) {
    std::vector<std::size_t> ends;  // after each line feed but the text's last byte
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == '\n') ends.push_back(i + 1);
    }
    for (const std::optional<std::size_t> cores :
         {std::optional<std::size_t>(), std::optional<std::size_t>(2)}) {
      const auto whole = parse_input(text, cores);
      for (unsigned cuts = 0; cuts < 1U << ends.size(); ++cuts) {
        SCOPED_TRACE(testing::Message() << "text: " << text << ", cuts " << cuts);
        InputReader reader;
        std::size_t from = 0;
        bool more = true;
        for (std::size_t k = 0; k <= ends.size() && more; ++k) {
          const std::size_t to = k == ends.size() ? text.size() : ends[k];
          if (k < ends.size() && (cuts >> k & 1U) == 0) continue;
          more = reader.read(text.substr(from, to - from));
          from = to;
        }
        const auto pieces = std::move(reader).finish(cores);
        ASSERT_EQ(pieces.has_value(), whole.has_value());
        if (whole) {
          EXPECT_EQ(pieces->rows, whole->rows);
          EXPECT_EQ(pieces->cores, whole->cores);
        } else {
          EXPECT_EQ(pieces.error(), whole.error());
        }
      }
    }
  }
}

// Reading stops at the first invalid token: what comes after it is not read.
TEST(InputReader, StopsAtTheFirstInvalidToken) {
  InputReader reader;
  EXPECT_TRUE(reader.read("1 2\n"));
  EXPECT_FALSE(reader.read("3 x\n"));
  EXPECT_FALSE(reader.read("4 5 6 7\n"));
  const auto result = std::move(reader).finish(std::nullopt);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(
      result.error(),
      (InputError{.kind = Kind::InvalidNumber, .value = "x", .line = 2, .begin = 2, .end = 3}));
}

// Only the last piece may end inside a line.
TEST(InputReaderDeathTest, APieceAfterAnOpenLineIsAnInternalError) {
  EXPECT_EXIT(
      {
        InputReader reader;
        (void)reader.read("1 2");
        (void)reader.read("3\n");
      },
      testing::ExitedWithCode(101), "line feed");
}

}  // namespace
}  // namespace trevalo
