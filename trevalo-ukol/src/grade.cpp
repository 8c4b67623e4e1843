#include "grade.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "trevalo/platform/io.hpp"
#include "trevalo/platform/text.hpp"

namespace trevalo::ukol {
namespace {

// A program as students hand it in: editors name them .trv, older ones .txt.
bool is_program_file(const std::filesystem::path& path) {
  return path.extension() == ".trv" || path.extension() == ".txt";
}

}  // namespace

std::expected<std::string, std::string> read_submission(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO planted as a submission must not stall the class.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected("nepodařilo se přečíst program: " +
                           io::translate_io_error(std::error_code(errno, std::system_category())));
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::unexpected(std::string("program není obyčejný soubor"));
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxProgramBytes) {
    return std::unexpected("program je příliš velký (" + std::to_string(info.st_size) + " bajtů, nejvýš " +
                           std::to_string(kMaxProgramBytes) + ")");
  }
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      return std::unexpected("nepodařilo se přečíst program: " +
                             io::translate_io_error(std::error_code(errno, std::system_category())));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  if (!text::is_valid_utf8(text)) return std::unexpected(std::string("program není platný text v UTF-8"));
  return text;
}

std::expected<std::vector<Submission>, std::string> find_submissions(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<Submission> submissions;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    return std::unexpected("nepodařilo se otevřít složku " + display_path(folder.string()) + ": " +
                           io::translate_io_error(error));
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
