// Grading: reading a submission safely (a bounded regular file of UTF-8
// text) and a class of submissions in parallel over the machine's cores.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "reports.hpp"
#include "trevalo/exercise.hpp"
#include "trevalo/exercise_check.hpp"

namespace trevalo::ukol {

// The largest program a submission may be.
inline constexpr std::size_t kMaxProgramBytes = 16 * 1024 * 1024;

// The text of the program at `path`, or a Czech note why it cannot be read:
// not a regular file, larger than kMaxProgramBytes, not UTF-8, unreadable.
[[nodiscard]] std::expected<std::string, std::string> read_submission(const std::filesystem::path& path);

// One submission of a class: a file directly in the folder, or the one
// program (.trv or .txt) in a student's folder.
struct Submission {
  std::string student;  // the file or folder name, fit to show
  std::filesystem::path program;
  std::string problem;  // set when the folder holds no program or several
};

// The submissions in `folder`, sorted by name; names starting with "." are left out.
[[nodiscard]] std::expected<std::vector<Submission>, std::string> find_submissions(
    const std::filesystem::path& folder);

// Grades every submission on `threads` threads (0: the machine's cores);
// `each` is called on the grading thread with each submission's report (for a
// JSON per student). The rows come back in the submissions' order.
[[nodiscard]] std::vector<ClassRow> grade_class(
    const Exercise& exercise, const std::vector<Submission>& submissions, unsigned threads,
    const std::function<void(const Submission&, const CheckReport&)>& each);

}  // namespace trevalo::ukol
