// The texts of a check's results that every front end shows the same way:
// an outcome as the command line prints it, where two result lines differ,
// the details of a failed test and the score line. Czech plain text; each
// value is cut to kShownBytes, so no text grows with a test's input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/exercise.hpp"
#include "trevalo/exercise_check.hpp"

namespace trevalo {

// How many bytes of one line of an input or a result a text shows.
inline constexpr std::size_t kShownBytes = 300;

// At most kShownBytes of `line` (cut at a character boundary), with a note
// of its whole length after a cut.
[[nodiscard]] std::string shortened(std::string_view line);

// The lines an outcome shows, as the command line would print them
// ("Chyba: …" for a failure, "neprovedeno, …" for a refused run).
[[nodiscard]] std::vector<std::string> outcome_lines(const Outcome& outcome);
// outcome_lines joined by line feeds.
[[nodiscard]] std::string outcome_text(const Outcome& outcome);

// Where two result lines first differ ("jádro 3: očekáváno 9, výsledek 4"),
// or empty when they are not both result lines or do not differ.
[[nodiscard]] std::string first_difference(const Outcome& expected, const Outcome& actual);

// "3 b."
[[nodiscard]] std::string points_text(std::uint32_t points);
// "Body: 3 z 4 b.; skryté testy: ? z 6 b."
[[nodiscard]] std::string score_line(const CheckReport& report);

// The line of one test in a list of results: "✗ čtyři jádra  0/1 b.", with
// " (skrytý)" and, for a failed group of cases, "  (případ 2 z 6)".
[[nodiscard]] std::string test_heading(const TestResult& test);

// At most `max_lines` lines of `value`, each shortened, and a note of the
// number of lines when there are more.
[[nodiscard]] std::string shown_lines(std::string_view value, std::size_t max_lines);

// One line on a whole check: "Úkol „Součet“: Body: 3 z 4 b.; skryté testy:
// ? z 6 b.; cena: instrukcí: 5, přesunů: 1", or why the program cannot be
// graded (its first error).
[[nodiscard]] std::string check_summary(const Exercise& exercise, const CheckReport& report);

// One labelled value of a failed test's details; the value may have several
// lines, each cut to kShownBytes.
struct FailureDetail {
  std::string_view label;  // "vstup:", "očekáváno:", "výsledek:", "rozdíl:", "limit:", "program:"
  std::string value;
};
// What a failed test shows: its input, the expected and the actual outcome
// and where they differ; for the cost check, the limit and the program's cost.
[[nodiscard]] std::vector<FailureDetail> failure_details(const TestResult& test);

}  // namespace trevalo
