// Speed of the analysis as an editor asks for it on every change: the whole
// analysis of a program of 10,000 lines (labels, references, comments; also
// with faults that need near misses), hostile shapes at 256 KB, 512 KB and
// 1 MB (the time should grow with the size, no faster; the peak memory of a
// call per byte of text should stay flat), and a bounded run of a short
// program over 10^5 cores that keeps the first values of every result.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "counted_memory.hpp"
#include "trevalo/analysis.hpp"
#include "trevalo/input.hpp"
#include "trevalo/parse.hpp"
#include "trevalo/teaching.hpp"

namespace {

constexpr std::size_t kInputRows = 2;

// Every third instruction has a label; operands refer back by number or
// label. With `faults`, every 50th line has a misspelt name or label.
std::string generate_program(std::size_t lines, bool faults) {
  std::mt19937_64 random(11);
  std::string text;
  std::size_t instructions = 0;
  auto reference = [&] {
    const std::size_t index = random() % instructions;
    return index % 3 == 0 ? "hodnota_" + std::to_string(index) : std::to_string(index + 1);
  };
  for (std::size_t line = 0; line < lines; ++line) {
    if (instructions % 3 == 0) {
      text += "hodnota_" + std::to_string(instructions) + ": ";
    }
    if (faults && line % 50 == 49) {
      text += line % 100 == 99 ? "sortt 1\n" : "copy hodnota_x\n";
    } else if (instructions < 2) {
      text += "input " + std::to_string(instructions + 1) + "\n";
    } else {
      switch (random() % 5) {
        case 0:
          text += "const " + std::to_string(static_cast<std::int64_t>(random() % 1000)) + "\n";
          break;
        case 1:
          text += "if " + reference() + " " + reference() + " " + reference() + "  # výběr\n";
          break;
        case 2:
          text += "sort " + reference() + "\n";
          break;
        default:
          text += "+ " + reference() + " " + reference() + "\n";
          break;
      }
    }
    ++instructions;
  }
  return text;
}

void BM_Analyze(benchmark::State& state) {
  const std::string program =
      generate_program(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    trevalo::ProgramAnalysis analysis = trevalo::analyze(program, kInputRows);
    benchmark::DoNotOptimize(analysis);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(program.size()));
}
BENCHMARK(BM_Analyze)
    ->ArgsProduct({{10'000, 100'000}, {0, 1}})
    ->ArgNames({"lines", "faults"})
    ->Unit(benchmark::kMillisecond);

// Hostile shapes of about `bytes` bytes of program text.
// Labels on one line, all naming its one instruction, then a reference.
std::string labels_on_one_line(std::size_t bytes) {
  std::string text;
  std::size_t count = 0;
  while (text.size() < bytes) {
    text += "l" + std::to_string(count++) + ": ";
  }
  return text + "id\ncopy l0\n";
}

// As many labels as references to labels that are not defined, each name a
// near miss of many others (same length, one or two letters apart).
std::string undefined_labels(std::size_t bytes) {
  std::string text;
  std::size_t count = 0;
  while (text.size() < bytes / 2) {
    text += "v" + std::to_string(100'000 + count++) + ": const 1\n";
  }
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += "copy w" + std::to_string(100'000 + i % count) + "\n";
  }
  return text;
}

// Numbers where labels go, all on one line: every one an error.
std::string invalid_labels_on_one_line(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "1: ";
  return text + "id\n";
}

// One instruction of 50,000 characters under 2,000 labels, named by a bare
// number on every line below.
std::string bare_numbers(std::size_t bytes) {
  std::string text;
  for (int i = 0; i < 2'000; ++i) text += "n" + std::to_string(i) + ": ";
  text += "const" + std::string(50'000, ' ') + "1\n";
  while (text.size() < bytes) text += "copy 1\n";
  return text + "copy ";
}

// A fault on every line: an unknown name, a surplus operand, a number out of
// range, a reference ahead, an undefined label.
std::string faulty_lines(std::size_t bytes) {
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    switch (i % 5) {
      case 0:
        text += "sortt 1\n";
        break;
      case 1:
        text += "+ 1 1 1\n";
        break;
      case 2:
        text += "const 99999999999999999999\n";
        break;
      case 3:
        text += "copy " + std::to_string(i + 5) + "\n";
        break;
      default:
        text += "copy hodnta\n";
        break;
    }
  }
  return text;
}

void analyze_shape(benchmark::State& state, std::string (*shape)(std::size_t)) {
  const std::string program = shape(static_cast<std::size_t>(state.range(0)));
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = trevalo::bench::restart_peak();
    // shown:1 as the editors ask for it, keeping only the errors they show;
    // shown:2 as the page asks for it, also without the operands' places.
    trevalo::ProgramAnalysis analysis =
        state.range(1) == 0 ? trevalo::analyze(program, kInputRows)
                            : trevalo::teaching::analyze_shown(
                                  program, kInputRows,
                                  state.range(1) == 2 ? trevalo::OperandPlaces::FromLines
                                                      : trevalo::OperandPlaces::Kept);
    benchmark::DoNotOptimize(analysis);
    peak = trevalo::bench::peak_bytes() - before;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(program.size()));
  state.counters["peak_per_text_byte"] =
      static_cast<double>(peak) / static_cast<double>(program.size());
}

void BM_AnalyzeLabelsOnOneLine(benchmark::State& state) {
  analyze_shape(state, labels_on_one_line);
}
BENCHMARK(BM_AnalyzeLabelsOnOneLine)
    ->ArgsProduct({{1 << 18, 1 << 19, 1 << 20}, {0, 1, 2}})
    ->ArgNames({"bytes", "shown"})
    ->Unit(benchmark::kMillisecond);

void BM_AnalyzeUndefinedLabels(benchmark::State& state) {
  analyze_shape(state, undefined_labels);
}
BENCHMARK(BM_AnalyzeUndefinedLabels)
    ->ArgsProduct({{1 << 18, 1 << 19, 1 << 20}, {0, 1, 2}})
    ->ArgNames({"bytes", "shown"})
    ->Unit(benchmark::kMillisecond);

void BM_AnalyzeInvalidLabelsOnOneLine(benchmark::State& state) {
  analyze_shape(state, invalid_labels_on_one_line);
}
BENCHMARK(BM_AnalyzeInvalidLabelsOnOneLine)
    ->ArgsProduct({{1 << 18, 1 << 19, 1 << 20}, {0, 1, 2}})
    ->ArgNames({"bytes", "shown"})
    ->Unit(benchmark::kMillisecond);

void BM_AnalyzeBareNumbers(benchmark::State& state) {
  analyze_shape(state, bare_numbers);
}
BENCHMARK(BM_AnalyzeBareNumbers)
    ->ArgsProduct({{1 << 18, 1 << 19, 1 << 20}, {0, 1, 2}})
    ->ArgNames({"bytes", "shown"})
    ->Unit(benchmark::kMillisecond);

void BM_AnalyzeFaultyLines(benchmark::State& state) {
  analyze_shape(state, faulty_lines);
}
BENCHMARK(BM_AnalyzeFaultyLines)
    ->ArgsProduct({{1 << 18, 1 << 19, 1 << 20}, {0, 1, 2}})
    ->ArgNames({"bytes", "shown"})
    ->Unit(benchmark::kMillisecond);

// The baseline: the command line's parse of the same text.
void BM_Parse(benchmark::State& state) {
  const std::string program = generate_program(static_cast<std::size_t>(state.range(0)), false);
  for (auto _ : state) {
    auto parsed = trevalo::parse(program, kInputRows);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_Parse)->Arg(10'000)->ArgName("lines")->Unit(benchmark::kMillisecond);

constexpr std::string_view kShortProgram =
    "a: input 1\n"
    "b: input 2\n"
    "i: id\n"
    "s: + a b\n"
    "m: * s i\n"
    "c: < a b\n"
    "x: if c a b\n"
    "sort x\n"
    "l: left s\n"
    "r: right m\n"
    "sort a\n"
    "d: - l r\n"
    "q: % d a\n"
    "copy q\n";

void BM_RunBounded(benchmark::State& state) {
  const auto cores = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 random(5);
  trevalo::InputRows input{.rows = {}, .cores = cores};
  for (std::size_t row = 0; row < kInputRows; ++row) {
    std::vector<std::int64_t> values(cores);
    for (std::int64_t& value : values) {
      value = static_cast<std::int64_t>(random() % 2000) - 1000;
    }
    input.rows.push_back(std::move(values));
  }
  const auto program = trevalo::parse(kShortProgram, kInputRows);
  if (!program) {
    state.SkipWithError("the benchmark program does not parse");
    return;
  }
  const trevalo::RunLimits limits{.max_work = 10'000'000, .values = 8};
  for (auto _ : state) {
    trevalo::BoundedRun run = trevalo::run_bounded(*program, input, limits);
    if (run.status != trevalo::BoundedRun::Status::Ran) {
      state.SkipWithError("over the work limit");
      break;
    }
    benchmark::DoNotOptimize(run);
  }
  state.counters["cores"] = static_cast<double>(cores);
}
BENCHMARK(BM_RunBounded)->Arg(100'000)->ArgName("cores")->Unit(benchmark::kMillisecond);

}  // namespace
