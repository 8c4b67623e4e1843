// The exercise checker at the sizes of a course: a student's check (the
// exercise file read, 30 tests on 1,000 cores each, the prefix-sum reference
// as the program) and a class of 1,000 such submissions graded over the
// machine's cores, right, wrong and broken ones mixed; and a class folder of
// 1,000 entries graded as `hodnot` does it (the folder read, every entry
// graded or noted, the CSV and the summary) on a shipped exercise.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "class_table.hpp"
#include "grade.hpp"
#include "trevalo/exercise.hpp"
#include "trevalo/exercise_check.hpp"
#include "trevalo/exercise_file.hpp"

namespace {

constexpr std::size_t kTests = 30;
constexpr std::uint64_t kCores = 1000;
constexpr std::size_t kStudents = 1000;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::string& reference() {
  static const std::string text = read_file(std::filesystem::path(TREVALO_SOURCE_DIR) /
                                            "exercises/prefixovy-soucet/reseni.trv");
  return text;
}

// An exercise file of kTests frozen tests, each one row on kCores cores.
const std::string& exercise_text() {
  static const std::string text = [] {
    std::string out = "format = \"trevalo-ukol/1\"\nid = \"bench\"\nmax_presunu = 20\n";
    const trevalo::RandomSpec spec{
        .count = kTests, .seed = 1, .rows = 1, .low = -1000, .high = 1000, .cores = {kCores}};
    std::size_t k = 0;
    trevalo::RandomCases cases(spec, 1);
    for (trevalo::TestInput input; cases.next(input);) {
      const trevalo::Outcome expected =
          trevalo::run_case(reference(), input, trevalo::kDefaultWorkCap);
      out += "\n[[test]]\nnazev = \"test " + std::to_string(++k) +
             "\"\nvstup = " + trevalo::ukol::toml_string(input.text) +
             "\nocekavano = " + trevalo::ukol::toml_string(expected.text) + "\n";
    }
    return out;
  }();
  return text;
}

void BM_StudentCheck(benchmark::State& state) {
  const std::string& text = exercise_text();
  for (auto _ : state) {
    auto exercise = trevalo::ukol::read_exercise(text, "ukol.toml", false);
    if (!exercise) state.SkipWithError("exercise rejected");
    const trevalo::CheckReport report = trevalo::check(*exercise, reference());
    if (!report.all_passed()) state.SkipWithError("reference failed");
    benchmark::DoNotOptimize(report.points);
  }
  state.counters["tests"] = kTests;
  state.counters["cores"] = static_cast<double>(kCores);
}
BENCHMARK(BM_StudentCheck)->Unit(benchmark::kMillisecond);

void BM_ClassGrading(benchmark::State& state) {
  auto exercise = trevalo::ukol::read_exercise(exercise_text(), "ukol.toml", false);
  if (!exercise) {
    state.SkipWithError("exercise rejected");
    return;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("trevalo-bench-class-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<trevalo::ukol::Submission> submissions;
  for (std::size_t k = 0; k < kStudents; ++k) {
    // Six in ten right, three wrong (found out on the first case), one broken.
    const std::string program = k % 10 < 6   ? reference()
                                : k % 10 < 9 ? "x: input 1\nleft x\n"
                                             : "+ 1 2\n";
    const std::filesystem::path path = folder / ("student" + std::to_string(k) + ".txt");
    std::ofstream(path, std::ios::binary) << program;
    submissions.push_back({.path = path,
                           .shown = path.filename().string(),
                           .student = path.stem().string(),
                           .program = path,
                           .problem = {},
                           .remark = {}});
  }
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    const auto rows = trevalo::ukol::grade_class(*exercise, submissions, threads, {});
    benchmark::DoNotOptimize(rows.data());
  }
  std::filesystem::remove_all(folder);
  state.counters["students"] = kStudents;
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ClassGrading)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A class as a teacher gets it: mostly programs, some right, some wrong,
// some broken, a few entries that are no program, and students who handed
// in twice; the shipped prefix-sum exercise with its hidden tests.
void BM_ClassFolder(benchmark::State& state) {
  auto exercise = trevalo::ukol::load_exercise(
      std::filesystem::path(TREVALO_SOURCE_DIR) / "exercises/prefixovy-soucet",
      trevalo::ukol::Tests::All);
  if (!exercise || !trevalo::settle(*exercise, 1)) {
    state.SkipWithError("exercise rejected");
    return;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("trevalo-bench-folder-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (std::size_t k = 0; k < kStudents; ++k) {
    const std::string program = k % 10 < 6   ? reference()
                                : k % 10 < 9 ? "x: input 1\nleft x\n"
                                             : "+ 1 2\n";
    const std::string name = "student" + std::to_string(k);
    switch (k % 50) {
      case 7:
        std::ofstream(folder / ("." + name + ".trv"), std::ios::binary) << program;
        break;
      case 8:
        std::ofstream(folder / (name + ".py"), std::ios::binary) << program;
        break;
      case 9:
        std::ofstream(folder / ("student" + std::to_string(k - 1) + ".txt"), std::ios::binary)
            << program;
        break;
      default:
        std::ofstream(folder / (name + ".trv"), std::ios::binary) << program;
    }
  }
  const auto threads = static_cast<unsigned>(state.range(0));
  std::size_t rows_written = 0;
  for (auto _ : state) {
    auto submissions = trevalo::ukol::find_submissions(folder);
    if (!submissions) state.SkipWithError("folder unreadable");
    const auto rows = trevalo::ukol::grade_class(*exercise, *submissions, threads, {});
    const std::string csv = trevalo::ukol::write_class_csv(*exercise, rows, 1);
    const std::string summary =
        trevalo::ukol::summary_text(trevalo::ukol::summarize(*exercise, rows));
    benchmark::DoNotOptimize(csv.data());
    benchmark::DoNotOptimize(summary.data());
    rows_written = rows.size();
  }
  std::filesystem::remove_all(folder);
  state.counters["entries"] = static_cast<double>(rows_written);
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ClassFolder)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
