// Parsing speed of whole programs: a generated program of a million lines
// mixing every kind of instruction, labels, comments and blank lines, parsed
// and rendered as the driver does it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "trevalo/instruction.hpp"
#include "trevalo/parse.hpp"

namespace {

constexpr std::size_t kInputRows = 4;

std::string generate_program(std::size_t lines) {
  std::mt19937_64 random(7);
  std::string text;
  text.reserve(lines * 20);
  std::size_t instructions = 0;
  // A reference to one of the instructions above, by number or by label.
  auto reference = [&] {
    const std::size_t index = random() % instructions;
    if (index % 3 == 0) {
      return "v" + std::to_string(index);
    }
    return std::to_string(index + 1);
  };
  for (std::size_t line = 0; line < lines; ++line) {
    switch (instructions == 0 ? 0 : random() % 10) {
      case 0:
        text += "const " + std::to_string(static_cast<std::int64_t>(random()));
        break;
      case 1:
        text += "input " + std::to_string(random() % kInputRows + 1);
        break;
      case 2:
        text += "# a comment line\n";
        continue;
      case 3:
        text += "\n";
        continue;
      case 4:
        text += "if " + reference() + " " + reference() + "\t" + reference() + "  # choose";
        break;
      case 5:
        text += std::string(random() % 2 == 0 ? "left " : "right ") + reference();
        break;
      case 6:
        text += "sort " + reference();
        break;
      default: {
        const auto op = static_cast<trevalo::BinaryOp>(random() % trevalo::kBinaryOpCount);
        text += std::string(trevalo::symbol(op)) + " " + reference() + " " + reference();
        break;
      }
    }
    // Every third instruction gets the label v{index}, some on a line of their own.
    if (instructions % 3 == 0) {
      text.insert(text.rfind('\n') + 1,
                  "v" + std::to_string(instructions) + (instructions % 2 == 0 ? ": " : ":\n"));
      if (instructions % 2 != 0) {
        ++line;
      }
    }
    text += '\n';
    ++instructions;
  }
  return text;
}

void BM_ParseAndFormat(benchmark::State& state) {
  const std::string program = generate_program(static_cast<std::size_t>(state.range(0)));
  const auto lines = static_cast<double>(std::count(program.begin(), program.end(), '\n'));
  const bool resolve = state.range(1) != 0;
  for (auto _ : state) {
    auto result = trevalo::parse_and_format_with_settings(program, kInputRows, resolve, true);
    if (!result) {
      state.SkipWithError(result.error().front().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["lines"] = benchmark::Counter(lines * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(program.size()));
}
BENCHMARK(BM_ParseAndFormat)
    ->ArgsProduct({{1'000'000}, {0, 1}})
    ->ArgNames({"lines", "resolve"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
