// The words a check is reported in, shared by every front end that shows one
// (the tool's reports, the playground's task panel): outcomes as the command
// line prints them, where two result lines differ, points and the score line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/cost.hpp"
#include "trevalo/exercise.hpp"
#include "trevalo/exercise_check.hpp"

namespace trevalo {

// The lines an outcome shows, as the command line would print them (its
// error lines, "neprovedeno, …" for a refused case).
[[nodiscard]] std::vector<std::string> outcome_lines(const Outcome& outcome);
// The same lines joined by line feeds.
[[nodiscard]] std::string outcome_text(const Outcome& outcome);

// Where two result lines first differ ("jádro 3: očekáváno 6, výsledek 5"),
// or empty when they are not both lines or do not differ.
[[nodiscard]] std::string first_difference(const Outcome& expected, const Outcome& actual);
// The first core whose value differs between two result lines, if any.
[[nodiscard]] std::optional<std::size_t> first_differing_core(const Outcome& expected,
                                                              const Outcome& actual);

// A test's input as a report shows it: its rows without the last line feed,
// or "žádný, 8 jader" for a core count alone (empty for neither).
[[nodiscard]] std::string input_text(const TestInput& input);

// "6 b."
[[nodiscard]] std::string points_text(std::uint32_t points);

// "Body: 4 z 6 b.; skryté testy: ? z 6 b." (the second part only when hidden
// tests were not run).
[[nodiscard]] std::string score_line(const CheckReport& report);

// The comment that heads a submitted program: which exercise, which version,
// and when the exercise has hints how many of them were revealed:
// "# Úkol „Součet“ (soucet, verze 1)\n# Zobrazené nápovědy: 1 z 3\n".
// With a `student` name, "# Odevzdává: Jana Nováková\n" follows (line breaks
// and control characters of the name become spaces, at most kExcerptLength
// characters of it).
[[nodiscard]] std::string submission_header(const Exercise& exercise,
                                            std::size_t hints_revealed = 0,
                                            std::string_view student = {});

// The heading of hint `number` (from 1) of `count`: "Nápověda 2 z 3".
[[nodiscard]] std::string hint_heading(std::size_t number, std::size_t count);
// Why hint `number` cannot be shown: "úkol nemá žádnou nápovědu", "úkol má
// jen 2 nápovědy", "nápovědy se číslují od 1".
[[nodiscard]] std::string no_such_hint(std::size_t number, std::size_t count);

// How many bytes of one line of an input or a result a text shows.
inline constexpr std::size_t kShownBytes = 300;

// At most kShownBytes of `line` (cut at a character boundary), with a note
// of its whole length after a cut.
[[nodiscard]] std::string shortened(std::string_view line);

// At most `max_lines` lines of `value`, each shortened, and a note of the
// number of lines when there are more.
[[nodiscard]] std::string shown_lines(std::string_view value, std::size_t max_lines);

// The line of one test in a list of results: "✗ čtyři jádra  0/1 b.", with
// "  (skrytý)" and, for a failed group of cases, "  (případ 2 z 6)".
[[nodiscard]] std::string test_heading(const TestResult& test);

// What a report shows first of a check with failures (see
// CheckReport::first_failure): "Nejmenší neúspěšný případ: „čtyři jádra“
// (případ 7 z 11, jader: 1, řádků: 1)"; empty when nothing failed, the
// program cannot be graded, or only one single-case test failed.
[[nodiscard]] std::string first_failure_line(const CheckReport& report);

// One line on a whole check: "Úkol „Součet“: Body: 3 z 4 b.; skryté testy:
// ? z 6 b.; cena: instrukcí: 5, přesunů: 1", or why the program cannot be
// graded (its first error).
[[nodiscard]] std::string check_summary(const Exercise& exercise, const CheckReport& report);

// The notes that explain a checked program's cost (none when it cannot be
// graded): all of them when the exercise limits the cost, else only the
// shapes (chains of shifts, values computed again, unused results).
[[nodiscard]] std::vector<CostNote> cost_explanation(const Exercise& exercise,
                                                     const CheckReport& report);

// One labelled value of a failed test's details; the value may have several lines.
struct FailureDetail {
  std::string_view
      label;  // "vstup:", "očekáváno:", "výsledek:", "rozdíl:", "vznik:", "limit:", "program:"
  std::string value;
};
// What a failed test shows: its input, the expected and the actual outcome
// and where they differ; for the cost check, the limit and the program's cost.
[[nodiscard]] std::vector<FailureDetail> failure_details(const TestResult& test);

}  // namespace trevalo
