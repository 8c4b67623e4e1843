#include "grade.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "trevalo/platform/io.hpp"

namespace trevalo::ukol {

std::expected<std::string, std::string> read_submission(const std::filesystem::path& path,
                                                        Links links) {
  // Without blocking: a FIFO planted as a submission must not stall the class.
  const io::ReadOptions options{.utf8 = true,
                                .regular_only = true,
                                .max_bytes = kMaxProgramBytes,
                                .follow_links = links == Links::Follow};
  auto text = io::read_file(path.string(), options);
  if (!text && text.error() == std::errc::too_many_symbolic_link_levels && links == Links::Refuse) {
    return std::unexpected(
        std::string("odkaz (symbolický) se nehodnotí; odevzdává se soubor sám, ne odkaz na jiný"));
  }
  if (!text)
    return std::unexpected("nepodařilo se přečíst program: " +
                           io::describe_read_error(text.error(), options));
  return std::move(*text);
}

unsigned usable_cpus() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1U, std::thread::hardware_concurrency());
}

namespace {

void add_note(std::string& note, std::string_view more) {
  if (more.empty()) return;
  if (!note.empty()) note += "; ";
  note += more;
}

ClassRow row_of(const Submission& submission, const CheckReport& report) {
  ClassRow row{.student = submission.student,
               .file = submission.shown,
               .points = {},
               .passed = {},
               .total = report.points,
               .max_points = report.max_points,
               .cost = std::nullopt,
               .note = {}};
  for (const TestResult& test : report.tests) {
    row.points.push_back(test.earned);
    row.passed.push_back(test.passed);
  }
  if (!report.gradable) {
    row.note = "nejde hodnotit: ";
    for (std::size_t k = 0; k < report.errors.size() && k < 3; ++k) {
      if (k > 0) row.note += "; ";
      row.note += report.errors[k].message();
    }
    if (report.errors.size() > 3)
      row.note += "; … (chyb celkem " + std::to_string(report.errors.size()) + ")";
    add_note(row.note, submission.remark);
    return row;
  }
  row.cost = report.cost;
  add_note(row.note, submission.remark);
  for (const TestResult& test : report.tests) {
    if (test.actual.kind == Outcome::Kind::Refused)
      add_note(row.note, test.name + ": " + test.actual.text);
  }
  return row;
}

ClassRow ungraded(const CheckReport& none, const Submission& submission,
                  const std::string& problem) {
  ClassRow row{.student = submission.student,
               .file = submission.shown,
               .points = std::vector<std::uint32_t>(none.tests.size(), 0),
               .passed = std::vector<bool>(none.tests.size(), false),
               .total = 0,
               .max_points = none.max_points,
               .cost = std::nullopt,
               .note = problem};
  add_note(row.note, submission.remark);
  return row;
}

}  // namespace

std::vector<ClassRow> grade_class(const Exercise& exercise,
                                  const std::vector<Submission>& submissions, unsigned threads,
                                  const std::function<void(const GradedEntry&)>& each) {
  std::vector<ClassRow> rows(submissions.size());
  // The report of no program: the columns and the points of a row that is
  // not graded, and what a student's files say then.
  const CheckReport none = check(exercise, "");
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k = next++; k < submissions.size(); k = next++) {
      const Submission& submission = submissions[k];
      std::string problem = submission.problem;
      std::optional<std::string> program;
      if (problem.empty()) {
        auto read = read_submission(submission.program, Links::Refuse);
        if (read)
          program = std::move(*read);
        else
          problem = std::move(read.error());
      }
      if (!program) {
        rows[k] = ungraded(none, submission, problem);
        if (each && submission.is_student()) each(GradedEntry{submission, none, problem});
        continue;
      }
      const CheckReport report = check(exercise, *program);
      rows[k] = row_of(submission, report);
      if (each && submission.is_student()) each(GradedEntry{submission, report, problem});
    }
  };
  if (threads == 0) threads = usable_cpus();
  threads = static_cast<unsigned>(
      std::min<std::size_t>(threads, std::max<std::size_t>(1, submissions.size())));
  std::vector<std::jthread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  return rows;
}

}  // namespace trevalo::ukol
