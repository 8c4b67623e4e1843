// Whole runs of the release binary against C programs that do the same work
// with nothing in the way (bench/limit/): the machine's limit. Workloads:
//   rows20: 20 input rows of 10^6 values (1 to 19 digits, both signs), the
//           program "input 1": reading, storing and printing one row;
//   input4: the same with 4 rows, where reading the input is nearly all;
//   add264: 264 instructions on 10^6 cores (id, a constant and 262 additions
//           of results at most 8 back), no input.
// Each program runs `kRuns` times in a child; the counters are of the run with
// the least CPU time (user and system: the others on a busy machine are
// slower, never faster): cpu_s, user_s, faults (minor page faults),
// ns_per_value (CPU time per input value or, for add264, per value computed)
// and values_per_s. TREVALO_BASELINE=/path/to/an/older/trevalo also runs that
// binary, for a before/after comparison on the same machine.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "child_process.hpp"

namespace {

namespace fs = std::filesystem;
using trevalo::bench::Measured;
using trevalo::bench::run_child;

constexpr std::size_t kCores = 1'000'000;
constexpr int kRuns = 5;

// `rows` rows of kCores values: magnitudes spread evenly over 1 to 19 digits,
// both signs, some with "+" or leading zeros.
std::string input_text(std::size_t rows) {
  std::mt19937_64 random(20);
  std::string row_text;
  std::string text;
  for (std::size_t row = 0; row < rows; ++row) {
    row_text.clear();
    for (std::size_t core = 0; core < kCores; ++core) {
      const std::uint64_t bits = random();
      if (core > 0) row_text += ' ';
      if ((bits >> 7) % 2 == 0) {
        row_text += '-';
      } else if (bits % 16 == 0) {
        row_text += '+';
      }
      if (bits % 16 == 1) row_text += "00";
      row_text += std::to_string((bits >> 1) >> (bits % 64));
    }
    text += row_text;
    text += '\n';
  }
  return text;
}

// id, const 3, then 262 additions: of the result before and one at most 8 back.
std::string add_program() {
  std::mt19937_64 random(264);
  std::string program = "id\nconst 3\n";
  for (std::size_t k = 3; k <= 264; ++k) {
    const std::size_t back = 1 + random() % std::min<std::size_t>(8, k - 1);
    program += "+ " + std::to_string(k - 1) + " " + std::to_string(k - back) + "\n";
  }
  return program;
}

struct Files {
  fs::path dir;
  fs::path rows20;
  fs::path input4;
  fs::path one_row;
  fs::path add264;

  Files() {
    std::string pattern = (fs::temp_directory_path() / "trevalo-limit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    rows20 = dir / "rows20.in";
    input4 = dir / "input4.in";
    one_row = dir / "one_row.txt";
    add264 = dir / "add264.txt";
    std::ofstream(rows20, std::ios::binary) << input_text(20);
    std::ofstream(input4, std::ios::binary) << input_text(4);
    std::ofstream(one_row, std::ios::binary) << "input 1\n";
    std::ofstream(add264, std::ios::binary) << add_program();
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
};

void measure(benchmark::State& state, const std::string& binary,
             const std::vector<std::string>& args, double values) {
  Measured best;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const Measured measured = run_child(binary, args);
      if (measured.status != 0) {
        state.SkipWithError("the run failed");
        return;
      }
      if (run == 0 || measured.cpu_seconds < best.cpu_seconds) best = measured;
    }
    state.SetIterationTime(best.seconds);
  }
  state.counters["cpu_s"] = best.cpu_seconds;
  state.counters["user_s"] = best.user_seconds;
  state.counters["faults"] = best.page_faults;
  state.counters["ns_per_value"] = best.cpu_seconds / values * 1e9;
  state.counters["values_per_s"] = values / best.cpu_seconds;
}

struct Registered {
  Files files;

  Registered() {
    const std::string rows20 = files.rows20.string();
    const std::string input4 = files.input4.string();
    const std::string one_row = files.one_row.string();
    const std::string add264 = files.add264.string();
    const std::string cores = std::to_string(kCores);
    const double computed = 262.0 * kCores;
    std::vector<std::pair<std::string, std::string>> binaries{{"trevalo", TREVALO_BINARY}};
    if (const char* baseline = std::getenv("TREVALO_BASELINE")) {
      binaries.emplace_back("baseline", baseline);
    }
    for (const auto& [name, binary] : binaries) {
      add("BM_Rows20/" + name, binary, {one_row, rows20}, 20.0 * kCores);
      add("BM_Input4/" + name, binary, {one_row, input4}, 4.0 * kCores);
      add("BM_Add264/" + name, binary, {"-n", cores, add264}, computed);
    }
    add("BM_Rows20/c_limit", READ_ROWS_BINARY, {rows20, "1"}, 20.0 * kCores);
    add("BM_Input4/c_limit", READ_ROWS_BINARY, {input4, "1"}, 4.0 * kCores);
    add("BM_Add264/c_limit", ADD_ARRAYS_BINARY, {add264, cores}, computed);
  }

  static void add(const std::string& name, const std::string& binary, std::vector<std::string> args,
                  double values) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [binary, args = std::move(args), values](benchmark::State& state) {
                                   measure(state, binary, args, values);
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
};

const Registered registered;

}  // namespace
