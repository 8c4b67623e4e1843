// The reports of a check: small writers over the checker's results, one per
// format (the text a student reads, the tool's own JSON, Gradescope's
// results.json, CodeRunner's combinator-grader JSON, PrairieLearn's
// external-grader results.json), and the class CSV.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/exercise.hpp"
#include "trevalo/exercise_check.hpp"

namespace trevalo::ukol {

// Feedback is the text a teacher hands back: hidden tests show their points,
// never their inputs or outcomes.
enum class Format : std::uint8_t { Text, Json, Gradescope, CodeRunner, PrairieLearn, Feedback };

// One checked program, as the reports see it.
struct Checked {
  std::string program;        // the path as shown (valid UTF-8, no control characters)
  std::string exercise_file;  // the ukol.toml checked against, shown the same way
  const Exercise* exercise;
  const CheckReport* report;
  std::optional<std::uint64_t> seed;  // of the random groups generated for this run
  // Why the program could not even be read (then `report` is that of no
  // program, and this stands in for its parse errors).
  std::string problem{};
  std::size_t hint = 0;  // the teacher's hint (from 1) to show below the report; 0: none
  // In a class: the student's id and the entry of the class folder (the
  // class table's `student` and `soubor`), so a student's file names its row.
  std::string student{};
  std::string entry{};
};

// `path` fit to show: the platform's one-line form of untrusted text
// (invalid UTF-8 replaced, control characters and line feeds as stand-ins).
[[nodiscard]] std::string display_path(std::string_view path);

// The command that reproduces a case with the command line: "trevalo -n 8 program.txt vstup.in".
[[nodiscard]] std::string reproduce_command(std::string_view program, const TestInput& input);

[[nodiscard]] std::string write_report(Format format, const Checked& checked);

// One row of the class table: the student (empty for an entry that stands
// for none), the entry it came from, the points per test in file order and
// whether each test passed, the total, the cost, and a note (why nothing was
// graded, which tests were refused, a collision of names).
struct ClassRow {
  std::string student;
  std::string file;
  std::vector<std::uint32_t> points;
  std::vector<bool> passed;
  std::uint32_t total = 0;
  std::uint32_t max_points = 0;
  std::optional<Cost> cost;
  std::string note;
};

// The class CSV (RFC 4180, CRLF line ends): a header with the test names, then
// a row per entry of the class folder; `seed` (of the live random tests, when
// there are any) is in every row. Cells a spreadsheet would read as a formula
// (starting with "=", "+", "-" or "@") get a leading "'"; control characters
// show as stand-ins.
[[nodiscard]] std::string write_class_csv(const Exercise& exercise,
                                          const std::vector<ClassRow>& rows,
                                          std::optional<std::uint64_t> seed);
// The header line of that CSV (CRLF included) and one row of it.
[[nodiscard]] std::string class_csv_header(const Exercise& exercise);
[[nodiscard]] std::string class_csv_row(const ClassRow& row, std::optional<std::uint64_t> seed);

// Serialized JSON with DEL and the C1 controls escaped as \u007f and
// \u0080 to \u009f: the same data, and nothing a terminal would obey.
[[nodiscard]] std::string terminal_safe_json(std::string json);

// One CSV cell, with the platform's stand-ins for control characters, quoted
// when needed and made formula-safe.
[[nodiscard]] std::string csv_cell(std::string_view text);

}  // namespace trevalo::ukol
