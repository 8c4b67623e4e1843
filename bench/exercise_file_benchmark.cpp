// Reading hostile exercise files is bounded: the 200-byte file that asks for
// 10^9 random values, a 16 MiB file of half a million tiny tests, the largest
// group and the most tests that are allowed, and a check of that group by a
// program that does not parse and by the reference. Each reports the bytes
// read and the process's peak memory so far (ru_maxrss).
#include <sys/resource.h>

#include <string>

#include <benchmark/benchmark.h>

#include "trevalo/exercise_check.hpp"
#include "trevalo/exercise_file.hpp"

namespace {

constexpr std::string_view kHead = "format = \"trevalo-ukol/1\"\nid = \"b\"\nzadani = \"Z\"\n";

double peak_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void read(benchmark::State& state, const std::string& text, bool must_read) {
  for (auto _ : state) {
    auto exercise = trevalo::ukol::read_exercise(text, "ukol.toml", false);
    if (exercise.has_value() != must_read) state.SkipWithError("unexpected outcome of reading");
    benchmark::DoNotOptimize(exercise);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["peak_MiB"] = peak_mib();
}

std::string group(std::string_view spec) {
  return std::string(kHead) + "[[nahodne]]\nnazev = \"n\"\nrozsah = [-1000, 1000]\n" +
         std::string(spec);
}

void BM_ReadGroupOfBillionValues(benchmark::State& state) {
  read(state, group("pocet = 1000\nradku = 10\njadra = [100000]\n"), false);
}
BENCHMARK(BM_ReadGroupOfBillionValues)->Unit(benchmark::kMicrosecond);

void BM_ReadLargestGroup(benchmark::State& state) {
  read(state, group("pocet = 1000\nradku = 10\njadra = [100]\n"), true);
}
BENCHMARK(BM_ReadLargestGroup)->Unit(benchmark::kMicrosecond);

std::string tests(std::size_t count) {
  std::string text(kHead);
  for (std::size_t k = 0; k < count; ++k)
    text += "[[test]]\nnazev=\"" + std::to_string(k) + "\"\njadra=1\n";
  return text;
}

void BM_ReadMostTests(benchmark::State& state) {
  read(state, tests(trevalo::kMaxTests), true);
}
BENCHMARK(BM_ReadMostTests)->Unit(benchmark::kMillisecond);

void BM_Read16MiBOfTinyTests(benchmark::State& state) {
  std::string text = tests(0);
  for (std::size_t k = 0; text.size() < trevalo::ukol::kMaxExerciseFileBytes - 64; ++k) {
    text += "[[test]]\nnazev=\"" + std::to_string(k) + "\"\njadra=1\n";
  }
  read(state, text, false);
}
BENCHMARK(BM_Read16MiBOfTinyTests)->Unit(benchmark::kMillisecond);

// The largest group checked: a program that does not parse draws nothing; the
// reference draws the cases one at a time, each run twice (reference and program).
void BM_CheckLargestGroup(benchmark::State& state) {
  auto exercise = trevalo::ukol::read_exercise(group("pocet = 1000\nradku = 10\njadra = [100]\n"),
                                               "ukol.toml", false);
  if (!exercise) {
    state.SkipWithError("exercise rejected");
    return;
  }
  exercise->reference = "a: input 1\nb: input 10\n+ a b\n";
  if (!trevalo::settle(*exercise, 1)) state.SkipWithError("not settled");
  const bool parses = state.range(0) == 1;
  const std::string program = parses ? exercise->reference : std::string("+ 1 2\n");
  for (auto _ : state) {
    const trevalo::CheckReport report = trevalo::check(*exercise, program);
    if (report.all_passed() != parses) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(report.points);
  }
  state.counters["values"] = static_cast<double>(trevalo::kMaxGroupCells);
  state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_CheckLargestGroup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
