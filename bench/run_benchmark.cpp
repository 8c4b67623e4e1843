// The plain result line against a bare std::to_chars loop, both writing to
// /dev/null, and a whole run (read the input text, parse, execute, print) of
// a 10^7-value input with a short program.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "trevalo/driver/run.hpp"
#include "trevalo/input.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/parse.hpp"
#include "trevalo/platform/io.hpp"

namespace {

// All three benchmarks share this count, so their times compare directly. BM_WholeRun cuts a row
// every 10'000 values, so a count that is no multiple of that would leave a shorter last row.
constexpr std::size_t kValues = 10'000'000;

// The fixed seed gives every benchmark the same values on each run.
std::vector<std::int64_t> mixed_values(std::size_t count) {
  std::mt19937_64 random(42);
  std::vector<std::int64_t> values(count);
  for (auto& value : values) {
    const auto bits = random();
    // Mixed magnitudes: from one digit to the full 64-bit range.
    const unsigned shift = static_cast<unsigned>(bits % 60);
    // For example, bits = 125 gives shift 5, 125 >> 5 = 3 and, being odd, -3. Shift 0 needs bits
    // divisible by 60, hence even, so the lowest 64-bit value is never multiplied by -1, which
    // would overflow.
    value = static_cast<std::int64_t>(bits >> shift) * ((bits & 1) != 0 ? -1 : 1);
  }
  return values;
}

int open_dev_null() {
  return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

void BM_BareToCharsLoop(benchmark::State& state) {
  const auto values = mixed_values(kValues);
  const int fd = open_dev_null();
  std::size_t bytes = 0;
  for (auto _ : state) {
    char buffer[8192];
    std::size_t used = 0;
    for (const std::int64_t value : values) {
      if (sizeof buffer - used < 21) {
        benchmark::DoNotOptimize(::write(fd, buffer, used));
        bytes += used;
        used = 0;
      }
      used = static_cast<std::size_t>(
          std::to_chars(buffer + used, buffer + sizeof buffer, value).ptr - buffer);
      buffer[used++] = ' ';
    }
    benchmark::DoNotOptimize(::write(fd, buffer, used));
    bytes += used;
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BareToCharsLoop)->Unit(benchmark::kMillisecond);

void BM_PlainOutput(benchmark::State& state) {
  const trevalo::Vector result = trevalo::Vector::stored(mixed_values(kValues));
  const int fd = open_dev_null();
  trevalo::io::FdSink sink(fd);
  for (auto _ : state) {
    auto written = trevalo::write_plain(sink, result);
    if (!written) state.SkipWithError("write failed");
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues));
}
BENCHMARK(BM_PlainOutput)->Unit(benchmark::kMillisecond);

void BM_WholeRun(benchmark::State& state) {
  // 1000 rows of 10^4 values, and a short program over them.
  const auto values = mixed_values(kValues);
  std::string text;
  // An estimate of the average length, not a limit: the string grows if it falls short.
  text.reserve(kValues * 12);
  for (std::size_t i = 0; i < values.size(); ++i) {
    char digits[24];
    // Dividing by 1000 keeps magnitudes below 9.3e15, so the sum of any two fits in 64 bits,
    // though a product may not.
    text.append(digits, std::to_chars(digits, digits + sizeof digits, values[i] / 1000).ptr);
    text.push_back((i + 1) % 10'000 == 0 ? '\n' : ' ');
  }
  const std::string program = "a: input 1\nb: input 2\nc: + a b\nd: * c a\n";
  const int fd = open_dev_null();
  trevalo::io::FdSink sink(fd);
  for (auto _ : state) {
    // Parsing belongs inside the loop because each iteration moves the rows away.
    auto input = trevalo::parse_input(text, std::nullopt);
    // The row count has to be taken before the next statement moves the rows into the machine.
    auto parsed = trevalo::parse_and_format(program, input->rows.size());
    trevalo::Machine machine(input->cores, std::move(input->rows));
    for (const auto& instruction : parsed->instructions) machine.exec(instruction);
    auto written = trevalo::write_plain(sink, machine.output());
    if (!written) state.SkipWithError("write failed");
  }
  ::close(fd);
  // The rate counts input text, not printed output.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
