// The texts of a check's results that the exercise tool and the language
// server both show: bounded in length, whatever the test's input.
#include "trevalo/exercise_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace trevalo {
namespace {

TEST(ExerciseText, ShownLinesAreBounded) {
  struct Case {
    std::string value;
    std::size_t max_lines;
    std::string shown;
  };
  const std::string long_line(400, '7');
  // Two limits apply. Text beyond max_lines is replaced by a note with the total, so 4 lines with
  // a limit of 2 show two and the note. A single line is cut as well, here 400 bytes to 300,
  // because a line limit alone would not bound it.
  const Case cases[] = {
      {"1 2\n3 4", 8, "1 2\n3 4"},
      {"1\n2\n3\n4", 2, "1\n2\n… (celkem 4 řádků)"},
      {long_line, 1, std::string(300, '7') + " … (celkem 400 bajtů)"},
      {"", 3, ""},
  };
  for (const Case& c : cases) {
    // The trace takes a short prefix so that a failure does not print the whole 400-byte value.
    SCOPED_TRACE(c.value.substr(0, 20));
    EXPECT_EQ(shown_lines(c.value, c.max_lines), c.shown);
  }
}

TEST(ExerciseText, FailedTestDetails) {
  TestResult test{
      .kind = TestResult::Kind::Test,
      .name = "čtyři jádra",
      .points = 2,
      .earned = 0,
      .hidden = false,
      .passed = false,
      .cases = 3,
      .failed_cases = 1,
      .shown_case = 1,
      .input = {.text = "3 1 4 1\n", .cores = std::nullopt},
      .expected = {.kind = Outcome::Kind::Line, .text = "9 9 9 9", .status = 0},
      .actual = {.kind = Outcome::Kind::Failure, .text = "Chyba na řádku 2: x", .status = 1}};
  EXPECT_EQ(test_heading(test), "✗ čtyři jádra  0/2 b.  (případ 2 z 3)");
  const auto details = failure_details(test);
  ASSERT_EQ(details.size(), 3U);  // no difference between a line and a failure
  EXPECT_EQ(details[0].label, "vstup:");
  EXPECT_EQ(details[0].value, "3 1 4 1");
  EXPECT_EQ(details[2].value, "Chyba na řádku 2: x");

  test.input = {.text = "", .cores = 5};
  test.actual = {.kind = Outcome::Kind::Line, .text = "9 9 9 8", .status = 0};
  const auto with_cores = failure_details(test);
  ASSERT_EQ(with_cores.size(), 4U);
  EXPECT_EQ(with_cores[0].value, "žádný, 5 jader");
  EXPECT_EQ(with_cores[3].value, "jádro 3: očekáváno 9, výsledek 8");
}

}  // namespace
}  // namespace trevalo
