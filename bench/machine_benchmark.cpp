// The machine's hot paths: each operator over arrays of 10^6 and 10^7 cores
// (two arrays, and an array with a uniform operand) against raw a + b loops;
// "sort" on 10^6 cores; "left"/"right" on 10^7 cores; and the memory that a
// long program of copies takes on 10^8 cores.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "trevalo/machine.hpp"

namespace {

using trevalo::BinaryOp;
using trevalo::Machine;
using trevalo::Vector;

std::vector<std::int64_t> random_values(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::int64_t> values(n);
  // Mixed magnitudes and signs; no zero divisors are needed for timing.
  for (auto& value : values) {
    const std::uint64_t bits = random();
    value = static_cast<std::int64_t>(bits) >> (bits % 61);
  }
  return values;
}

void per_element(benchmark::State& state, std::size_t n) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
  // Seconds per element (shown with an SI prefix, e.g. 1.2n = 1.2 ns).
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The reference loop: wrapping a + b over plain arrays.
void raw_add(const std::int64_t* __restrict a, const std::int64_t* __restrict b,
             std::int64_t* __restrict out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(a[i]) +
                                       static_cast<std::uint64_t>(b[i]));
  }
}

// Raw a + b over int64_t arrays into an output allocated once.
void BM_raw_add_preallocated(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto a = random_values(n, 1);
  const auto b = random_values(n, 2);
  std::vector<std::int64_t> out(n);
  for (auto _ : state) {
    raw_add(a.data(), b.data(), out.data(), n);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  per_element(state, n);
}
BENCHMARK(BM_raw_add_preallocated)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

// Raw a + b into a new array from Vector::build, as every machine result
// is: the same memory path as the operators, so the difference between the
// two is the loop alone.
void BM_raw_add_built(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto a = random_values(n, 1);
  const auto b = random_values(n, 2);
  for (auto _ : state) {
    Vector result = Vector::build(
        n, [&](std::span<std::int64_t> out) { raw_add(a.data(), b.data(), out.data(), n); });
    benchmark::DoNotOptimize(result);
  }
  per_element(state, n);
}
BENCHMARK(BM_raw_add_built)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

// apply(op, stored, stored) and apply(op, stored, uniform).
void BM_apply(benchmark::State& state, BinaryOp op, bool uniform_second) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Vector first = Vector::stored(random_values(n, 1));
  const Vector second =
      uniform_second ? Vector::uniform(-12345, n) : Vector::stored(random_values(n, 2));
  for (auto _ : state) {
    Vector result = trevalo::apply(op, first, second);
    benchmark::DoNotOptimize(result);
  }
  per_element(state, n);
}

void BM_select(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Vector condition =
      trevalo::apply(BinaryOp::Rem, Vector::stored(random_values(n, 3)), Vector::uniform(2, n));
  const Vector then_values = Vector::stored(random_values(n, 1));
  const Vector else_values = Vector::stored(random_values(n, 2));
  for (auto _ : state) {
    Vector result = trevalo::select(condition, then_values, else_values);
    benchmark::DoNotOptimize(result);
  }
  per_element(state, n);
}
BENCHMARK(BM_select)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

#define TREVALO_BENCH_OP(name)                                             \
  BENCHMARK_CAPTURE(BM_apply, name##_stored_stored, BinaryOp::name, false) \
      ->Arg(1'000'000)                                                     \
      ->Arg(10'000'000)                                                    \
      ->Unit(benchmark::kMicrosecond);                                     \
  BENCHMARK_CAPTURE(BM_apply, name##_stored_uniform, BinaryOp::name, true) \
      ->Arg(1'000'000)                                                     \
      ->Arg(10'000'000)                                                    \
      ->Unit(benchmark::kMicrosecond)

TREVALO_BENCH_OP(Add);
TREVALO_BENCH_OP(Sub);
TREVALO_BENCH_OP(Mul);
TREVALO_BENCH_OP(Div);
TREVALO_BENCH_OP(Rem);
TREVALO_BENCH_OP(Or);
TREVALO_BENCH_OP(And);
TREVALO_BENCH_OP(Xor);
TREVALO_BENCH_OP(Eq);
TREVALO_BENCH_OP(Ne);
TREVALO_BENCH_OP(Lt);
TREVALO_BENCH_OP(Gt);
TREVALO_BENCH_OP(Le);
TREVALO_BENCH_OP(Ge);

// "sort" by random keys; the two keys alternate, so every sort starts from
// an order that is random with respect to its key.
void BM_sort(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Machine machine(n, {random_values(n, 1), random_values(n, 2)});
  machine.exec(trevalo::Input{0});
  machine.exec(trevalo::Input{1});
  std::uint32_t key = 0;
  for (auto _ : state) {
    machine.exec(trevalo::Sort{key});
    key ^= 1;
  }
  per_element(state, n);
}
BENCHMARK(BM_sort)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// "left"/"right" along the initial order (a shift) and along a sorted,
// random-looking order (a gather and a scatter). The machine is renewed
// every few results so the kept results do not pile up.
void BM_rotate(benchmark::State& state, trevalo::Side side, bool sorted) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto values = random_values(n, 1);
  std::optional<Machine> machine;
  const auto renew = [&] {
    machine.reset();
    machine.emplace(n, std::vector<std::vector<std::int64_t>>{values});
    machine->exec(trevalo::Input{0});
    if (sorted) machine->exec(trevalo::Sort{0});
  };
  renew();
  for (auto _ : state) {
    if (machine->results().size() > 3) {
      state.PauseTiming();
      renew();
      state.ResumeTiming();
    }
    machine->exec(trevalo::Rotate{side, 0});
  }
  per_element(state, n);
}
BENCHMARK_CAPTURE(BM_rotate, left_initial_order, trevalo::Side::Left, false)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_rotate, right_initial_order, trevalo::Side::Right, false)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_rotate, left_sorted_order, trevalo::Side::Left, true)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_rotate, right_sorted_order, trevalo::Side::Right, true)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

// A long program of "const", "copy", "input" and "id" on 10^8 cores: only the
// input row, the core order and the one "id" array should take memory. Run
// alone (--benchmark_filter=BM_copies_memory) to read the peak RSS.
void BM_copies_memory(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::uint32_t instructions = 10'000;
  for (auto _ : state) {
    std::vector<std::vector<std::int64_t>> rows;
    rows.emplace_back(n, 7);
    Machine machine(n, std::move(rows));
    for (std::uint32_t i = 0; i < instructions; ++i) {
      switch (i % 4) {
        case 0:
          machine.exec(trevalo::Const{i});
          break;
        case 1:
          machine.exec(trevalo::Input{0});
          break;
        case 2:
          machine.exec(trevalo::Id{});
          break;
        default:
          machine.exec(trevalo::Copy{i / 2});
          break;
      }
    }
    benchmark::DoNotOptimize(machine.output());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["one_array_MiB"] = static_cast<double>(n * sizeof(std::int64_t)) / 1048576.0;
}
BENCHMARK(BM_copies_memory)->Arg(100'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
