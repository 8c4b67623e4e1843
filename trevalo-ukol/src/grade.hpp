// Grading: reading a submission safely (a bounded regular file of UTF-8
// text) and a class of submissions in parallel over the CPUs the process may use.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "class_folder.hpp"
#include "reports.hpp"
#include "trevalo/exercise.hpp"
#include "trevalo/exercise_check.hpp"

namespace trevalo::ukol {

// The largest program a submission may be.
inline constexpr std::size_t kMaxProgramBytes = 16 * 1024 * 1024;

// Whether a link in the last place of a submission's path is followed: a
// student checking a program follows it; grading never does, so that a link
// to the teacher's solution or to a system file is refused, never read.
enum class Links : bool { Follow, Refuse };

// The text of the program at `path`, or a Czech note why it cannot be read:
// a link (with Links::Refuse), not a regular file, larger than
// kMaxProgramBytes, not UTF-8, unreadable.
[[nodiscard]] std::expected<std::string, std::string> read_submission(
    const std::filesystem::path& path, Links links);

// The CPUs this process may run on (its affinity mask), at least 1.
[[nodiscard]] unsigned usable_cpus() noexcept;

// What grading one entry gave: its row, and for a student's entry the report
// the per-student files are written from (that of no program, with
// `problem`, when nothing was graded).
struct GradedEntry {
  const Submission& submission;
  const CheckReport& report;
  const std::string& problem;
};

// Grades every submission on `threads` threads (0: usable_cpus()); `each` is
// called on the grading thread for every student's entry. The rows come back
// in the submissions' order.
[[nodiscard]] std::vector<ClassRow> grade_class(
    const Exercise& exercise, const std::vector<Submission>& submissions, unsigned threads,
    const std::function<void(const GradedEntry&)>& each);

}  // namespace trevalo::ukol
