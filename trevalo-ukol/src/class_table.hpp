// The class table after grading: read back (to re-grade one student into it)
// and summed up (the pass rate of each test, the distribution of scores), as
// text for the teacher's terminal and as CSV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports.hpp"
#include "trevalo/exercise.hpp"

namespace trevalo::ukol {

// One record of a CSV text: its cells unquoted, and its bytes as they stand
// (line end included), so that a record left alone is written back unchanged.
struct CsvRecord {
  std::vector<std::string> cells;
  std::string_view raw;
};

// The records of an RFC 4180 text (CRLF or LF line ends), or a Czech note
// where it is not one (a quote left open, a quote inside a cell that is not).
[[nodiscard]] std::expected<std::vector<CsvRecord>, std::string> read_csv(std::string_view text);

// What a class did: every row with a student counts; the tests in file order
// with the cost check last, as in the rows.
struct ClassSummary {
  std::size_t entries = 0;
  std::size_t students = 0;
  std::size_t graded = 0;  // with a program that parses
  std::uint32_t max_points = 0;
  std::vector<std::string> tests;
  std::vector<std::size_t> passed;                              // per test, of `students`
  std::map<std::uint32_t, std::size_t, std::greater<>> scores;  // total -> students, highest first
};

[[nodiscard]] ClassSummary summarize(const Exercise& exercise, const std::vector<ClassRow>& rows);

// The summary for standard error: a line on the class, a line per test, a
// line per score.
[[nodiscard]] std::string summary_text(const ClassSummary& summary);

// The same as CSV: "druh,nazev,studentu,z" with a row per test ("test") and
// per score ("body").
[[nodiscard]] std::string summary_csv(const ClassSummary& summary);

// The rows of a class CSV written by write_class_csv for `exercise`, read
// back for a summary (the points per test; a test counts as passed when it
// got all its points, so a test worth nothing counts as passed).
[[nodiscard]] std::expected<std::vector<ClassRow>, std::string> rows_of_table(
    const Exercise& exercise, const std::vector<CsvRecord>& records);

}  // namespace trevalo::ukol
