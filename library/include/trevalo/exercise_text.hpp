// The words a check is reported in, shared by every front end that shows one
// (the tool's reports, the playground's task panel): outcomes as the command
// line prints them, where two result lines differ, points and the score line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trevalo/exercise.hpp"
#include "trevalo/exercise_check.hpp"

namespace trevalo {

// The lines an outcome shows, as the command line would print them
// ("Chyba: …" per program error, "neprovedeno, …" for a refused case).
[[nodiscard]] std::vector<std::string> outcome_lines(const Outcome& outcome);
// The same lines joined by line feeds.
[[nodiscard]] std::string outcome_text(const Outcome& outcome);

// Where two result lines first differ ("jádro 3: očekáváno 6, výsledek 5"),
// or empty when they are not both lines or do not differ.
[[nodiscard]] std::string first_difference(const Outcome& expected, const Outcome& actual);

// A test's input as a report shows it: its rows without the last line feed,
// or "žádný, 8 jader" for a core count alone (empty for neither).
[[nodiscard]] std::string input_text(const TestInput& input);

// "6 b."
[[nodiscard]] std::string points_text(std::uint32_t points);

// "Body: 4 z 6 b.; skryté testy: ? z 6 b." (the second part only when hidden
// tests were not run).
[[nodiscard]] std::string score_line(const CheckReport& report);

// The comment that heads a submitted program: which exercise, which version.
// "# Úkol „Součet“ (soucet, verze 1)\n"
[[nodiscard]] std::string submission_header(const Exercise& exercise);

}  // namespace trevalo
