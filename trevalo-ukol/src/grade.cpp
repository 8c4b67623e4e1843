#include "grade.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "trevalo/platform/io.hpp"

namespace trevalo::ukol {
namespace {

// A program as students hand it in: editors name them .trv, older ones .txt.
bool is_program_file(const std::filesystem::path& path) {
  return path.extension() == ".trv" || path.extension() == ".txt";
}

}  // namespace

std::expected<std::string, std::string> read_submission(const std::filesystem::path& path) {
  // Without blocking: a FIFO planted as a submission must not stall the class.
  const io::ReadOptions options{.utf8 = true, .regular_only = true, .max_bytes = kMaxProgramBytes};
  auto text = io::read_file(path.string(), options);
  if (!text) return std::unexpected("nepodařilo se přečíst program: " + io::describe_read_error(text.error(), options));
  return std::move(*text);
}

std::expected<std::vector<Submission>, std::string> find_submissions(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<Submission> submissions;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    return std::unexpected("nepodařilo se otevřít složku " + display_path(folder.string()) + ": " +
                           io::describe_io_error(error));
  }
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) continue;
    Submission submission{.student = display_path(name), .program = entry.path(), .problem = {}};
    std::error_code ignored;
    if (entry.is_directory(ignored)) {
      std::vector<std::filesystem::path> programs;
      for (const auto& inner : std::filesystem::directory_iterator(entry.path(), ignored)) {
        const std::string inner_name = inner.path().filename().string();
        if (!inner_name.starts_with(".") && is_program_file(inner.path())) programs.push_back(inner.path());
      }
      std::ranges::sort(programs);
      if (programs.size() == 1) {
        submission.program = programs[0];
      } else if (programs.empty()) {
        submission.problem = "ve složce není žádný program (.trv nebo .txt)";
      } else {
        submission.problem = "ve složce je víc programů (.trv nebo .txt): " + std::to_string(programs.size());
      }
    } else if (is_program_file(entry.path())) {
      submission.student.resize(submission.student.size() - 4);
    }
    submissions.push_back(std::move(submission));
  }
  std::ranges::sort(submissions, {}, &Submission::program);
  return submissions;
}

namespace {

ClassRow row_of(const Submission& submission, const CheckReport& report) {
  ClassRow row{.student = submission.student,
               .points = {},
               .total = report.points,
               .max_points = report.max_points,
               .cost = std::nullopt,
               .note = {}};
  for (const TestResult& test : report.tests) row.points.push_back(test.earned);
  if (!report.gradable) {
    row.note = "nejde hodnotit: ";
    for (std::size_t k = 0; k < report.errors.size() && k < 3; ++k) {
      if (k > 0) row.note += "; ";
      row.note += report.errors[k].message();
    }
    if (report.errors.size() > 3) row.note += "; … (chyb celkem " + std::to_string(report.errors.size()) + ")";
    return row;
  }
  row.cost = report.cost;
  for (const TestResult& test : report.tests) {
    if (test.actual.kind == Outcome::Kind::Refused) {
      if (!row.note.empty()) row.note += "; ";
      row.note += test.name + ": " + test.actual.text;
    }
  }
  return row;
}

ClassRow unreadable(const Exercise& exercise, const Submission& submission, std::string problem) {
  std::uint32_t max_points = 0;
  for (const ExerciseTest& test : exercise.tests) max_points += test.points;
  const std::size_t columns = exercise.tests.size() + (exercise.has_limits() ? 1 : 0);
  if (exercise.has_limits()) max_points += exercise.limit_points;
  return ClassRow{.student = submission.student,
                  .points = std::vector<std::uint32_t>(columns, 0),
                  .total = 0,
                  .max_points = max_points,
                  .cost = std::nullopt,
                  .note = std::move(problem)};
}

}  // namespace

std::vector<ClassRow> grade_class(const Exercise& exercise, const std::vector<Submission>& submissions,
                                  unsigned threads,
                                  const std::function<void(const Submission&, const CheckReport&)>& each) {
  std::vector<ClassRow> rows(submissions.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k = next++; k < submissions.size(); k = next++) {
      const Submission& submission = submissions[k];
      if (!submission.problem.empty()) {
        rows[k] = unreadable(exercise, submission, submission.problem);
        continue;
      }
      auto program = read_submission(submission.program);
      if (!program) {
        rows[k] = unreadable(exercise, submission, std::move(program.error()));
        continue;
      }
      const CheckReport report = check(exercise, *program);
      if (each) each(submission, report);
      rows[k] = row_of(submission, report);
    }
  };
  if (threads == 0) threads = std::max(1U, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, submissions.size())));
  std::vector<std::jthread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  return rows;
}

}  // namespace trevalo::ukol
