// Speed of the explanation of a program's cost, as a check computes it for
// every program it grades: programs of 10^4 to 10^5 instructions of three
// shapes (random instructions, one long chain of shifts, a repeated block of
// sixteen that keeps every period candidate busy). The time should grow with
// the length, no faster; 10^5 lines must stay well under 100 ms.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "trevalo/cost.hpp"
#include "trevalo/instruction.hpp"

namespace {

using trevalo::Instruction;

std::vector<Instruction> random_program(std::size_t size) {
  std::mt19937_64 random(5);
  std::vector<Instruction> program{trevalo::Input{0}, trevalo::Id{}};
  while (program.size() < size) {
    const std::uint32_t n = trevalo::operand_index(program.size());
    const auto any = [&] { return static_cast<std::uint32_t>(random() % n); };
    switch (random() % 6) {
      case 0:
        program.emplace_back(trevalo::Const{static_cast<std::int64_t>(random() % 8)});
        break;
      case 1:
        program.emplace_back(trevalo::Operator{trevalo::BinaryOp::Add, any(), any()});
        break;
      case 2:
        program.emplace_back(trevalo::If{any(), any(), any()});
        break;
      case 3:
        program.emplace_back(trevalo::Sort{any()});
        break;
      case 4:
        program.emplace_back(trevalo::Rotate{trevalo::Side::Left, n - 1});
        break;
      default:
        program.emplace_back(trevalo::Operator{trevalo::BinaryOp::Lt, n - 1, any()});
        break;
    }
  }
  return program;
}

std::vector<Instruction> chain_program(std::size_t size) {
  std::vector<Instruction> program{trevalo::Input{0}};
  while (program.size() < size)
    program.emplace_back(
        trevalo::Rotate{trevalo::Side::Left, trevalo::operand_index(program.size() - 1)});
  return program;
}

std::vector<Instruction> block_program(std::size_t size) {
  std::vector<Instruction> program{trevalo::Input{0}, trevalo::Id{}};
  while (program.size() < size) {
    const std::uint32_t n = trevalo::operand_index(program.size());
    if (n % 16 == 15)
      program.emplace_back(trevalo::Sort{n - 1});
    else
      program.emplace_back(trevalo::Operator{trevalo::BinaryOp::Add, n - 1, n - 2});
  }
  return program;
}

template <std::vector<Instruction> (*Make)(std::size_t)>
void BM_ExplainCost(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::vector<Instruction> program = Make(size);
  std::vector<std::size_t> lines(size);
  for (std::size_t i = 0; i < size; ++i) lines[i] = 2 * i + 1;
  for (auto _ : state) {
    trevalo::CostExplanation explanation = trevalo::explain_cost(program, lines);
    benchmark::DoNotOptimize(explanation);
    std::vector<trevalo::CostNote> notes = trevalo::cost_notes(explanation);
    benchmark::DoNotOptimize(notes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ExplainCost<random_program>)
    ->Name("BM_ExplainCost/random")
    ->RangeMultiplier(10)
    ->Range(10'000, 100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ExplainCost<chain_program>)
    ->Name("BM_ExplainCost/chain")
    ->RangeMultiplier(10)
    ->Range(10'000, 100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ExplainCost<block_program>)
    ->Name("BM_ExplainCost/block")
    ->RangeMultiplier(10)
    ->Range(10'000, 100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
