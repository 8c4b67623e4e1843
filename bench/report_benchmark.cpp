// Speed of the two reports: a run of 1000 instructions on 10^4 cores (10^7
// values) rendered as the result table and written as CSV, against the plain
// output of the same values (one write_int per value into a buffered writer).
// Nothing reaches a file: the sinks discard what they are given.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "csv.hpp"
#include "report.hpp"
#include "table.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/style.hpp"
#include "trevalo/vector.hpp"

namespace {

constexpr std::size_t kCores = 10'000;
constexpr std::size_t kInstructions = 1000;
constexpr std::size_t kInputRows = 2;

class DiscardSink final : public trevalo::io::Sink {
 public:
  std::expected<void, std::error_code> write_all(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    bytes_ += bytes.size();
    return {};
  }
  [[nodiscard]] std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

// Inputs and results of a typical run: small and large values of both signs,
// every fourth result a constant.
struct Run {
  std::vector<trevalo::Vector> inputs;
  std::vector<trevalo::Vector> results;
  std::vector<std::string> texts;

  Run() {
    std::mt19937_64 random(11);
    const auto row = [&](std::int64_t span) {
      return trevalo::Vector::build(kCores, [&](std::span<std::int64_t> values) {
        for (std::int64_t& value : values) {
          value = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(2 * span)) - span;
        }
      });
    };
    for (std::size_t i = 0; i < kInputRows; ++i) {
      inputs.push_back(row(1000));
    }
    const std::int64_t spans[] = {100, 100'000, 10'000'000'000, 4'000'000'000'000'000'000};
    for (std::size_t k = 0; k < kInstructions; ++k) {
      if (k % 4 == 3) {
        results.push_back(trevalo::Vector::uniform(static_cast<std::int64_t>(k), kCores));
        texts.push_back("c" + std::to_string(k) + ": const " + std::to_string(k));
      } else {
        results.push_back(row(spans[k % 4]));
        texts.push_back("* " + std::to_string(k) + " " + std::to_string(k / 2 + 1));
      }
    }
  }

  [[nodiscard]] trevalo::ReportData data() const { return {kCores, inputs, results, texts}; }

  [[nodiscard]] static std::int64_t values() {
    return static_cast<std::int64_t>(kCores * (kInputRows + kInstructions));
  }
};

const Run& run() {
  static const Run instance;
  return instance;
}

// The baseline: every value through write_int, a space after each.
void BM_PlainValues(benchmark::State& state) {
  const Run& data = run();
  for (auto _ : state) {
    DiscardSink sink;
    {
      trevalo::io::BufferedWriter out(sink);
      for (const auto* list : {&data.inputs, &data.results}) {
        for (const trevalo::Vector& vector : *list) {
          for (const std::int64_t value : vector) {
            (void)out.write_int(value);
            (void)out.write(' ');
          }
          (void)out.write('\n');
        }
      }
      (void)out.flush();
    }
    state.counters["MB"] = static_cast<double>(sink.bytes()) / 1e6;
  }
  state.SetItemsProcessed(state.iterations() * Run::values());
}
BENCHMARK(BM_PlainValues)->Unit(benchmark::kMillisecond);

void BM_TableRender(benchmark::State& state) {
  const Run& data = run();
  for (auto _ : state) {
    const std::string table = trevalo::render_table(data.data());
    benchmark::DoNotOptimize(table.data());
    state.counters["MB"] = static_cast<double>(table.size()) / 1e6;
  }
  state.SetItemsProcessed(state.iterations() * Run::values());
}
BENCHMARK(BM_TableRender)->Unit(benchmark::kMillisecond);

// Rendered and written through the styled stream, with styles kept (1) or
// stripped (0).
void BM_TableWrite(benchmark::State& state) {
  const Run& data = run();
  for (auto _ : state) {
    DiscardSink sink;
    trevalo::style::StyledStream stream(sink, state.range(0) != 0);
    (void)trevalo::write_table(stream, data.data());
    state.counters["MB"] = static_cast<double>(sink.bytes()) / 1e6;
  }
  state.SetItemsProcessed(state.iterations() * Run::values());
}
BENCHMARK(BM_TableWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Csv(benchmark::State& state) {
  const Run& data = run();
  for (auto _ : state) {
    DiscardSink sink;
    (void)trevalo::write_csv(sink, data.data());
    state.counters["MB"] = static_cast<double>(sink.bytes()) / 1e6;
  }
  state.SetItemsProcessed(state.iterations() * Run::values());
}
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond);

}  // namespace
