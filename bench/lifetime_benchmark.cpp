// Peak memory of whole runs of the real binary against the live bound: the
// input rows plus the most result arrays alive at once (from the program's
// lifetimes), times 8 bytes per core. Two generated workloads:
//   spread: 300 instructions on 10^6 cores with two input rows, references
//           spread over all earlier results;
//   chain:  1,000 steps on 10^7 cores, each reading only the step before.
// Each runs in a child process with standard output on /dev/null; the peak is
// the child's ru_maxrss. Counters: peak_MB, bound_MB, limit_MB (the bound plus
// 10 % plus 16 MB), within (1 when the peak stays under the limit), cpu_s
// (the child's user and system time, steadier than the wall clock on a busy
// machine) and faults (minor page faults: first touches of fresh memory).
// TREVALO_BASELINE=/path/to/an/older/trevalo also runs that binary on the
// spread workload, for a before/after comparison on the same machine.
// TREVALO_WORKLOADS=DIR keeps the generated files in DIR/spread and DIR/chain.
#include <unistd.h>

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
#include "trevalo/lifetime.hpp"
#include "trevalo/parse.hpp"

namespace {

namespace fs = std::filesystem;
using trevalo::bench::Measured;
using trevalo::bench::run_child;

struct Workload {
  std::string name;
  std::size_t cores = 0;
  std::size_t rows = 0;
  std::string program;
  std::string input;  // empty: the core count is given with -n
};

// Deterministic on every platform: raw mt19937_64 output, reduced by modulo.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
  bool chance(std::size_t percent) { return below(100) < percent; }

 private:
  std::mt19937_64 engine_;
};

// 300 instructions: after the two inputs, an id and a constant, a mix of
// operators, "if", "left"/"right", "sort", "copy" and constants. One operand
// of each reads a recent result, the others any earlier result with equal
// chance, so references reach back over the whole program.
Workload spread_workload() {
  constexpr std::size_t kCores = 1'000'000;
  constexpr std::size_t kInstructions = 300;
  static const char* const kOperators[] = {"+", "-", "*",  "/", "%", "|",  "&",
                                           "^", "=", "!=", "<", ">", "<=", ">="};
  Random random(14);
  Workload workload{"spread", kCores, 2, "input 1\ninput 2\nid\nconst 3\n", ""};
  for (std::size_t k = 4; k < kInstructions; ++k) {
    const auto recent = [&] { return std::to_string(k - random.below(3)); };
    const auto any = [&] { return std::to_string(1 + random.below(k)); };
    const std::size_t kind = random.below(100);
    // One call per statement: the draws come in the same order on every compiler.
    std::string line;
    if (kind < 62) {
      line = kOperators[random.below(std::size(kOperators))];
      line += " " + recent();
      line += " " + any();
    } else if (kind < 72) {
      line = "if " + any();
      line += " " + recent();
      line += " " + any();
    } else if (kind < 86) {
      line = std::string(random.chance(50) ? "left " : "right ") + any();
    } else if (kind < 89) {
      line = "sort " + any();
    } else if (kind < 95) {
      line = "copy " + any();
    } else {
      line = "const " + std::to_string(static_cast<int>(random.below(201)) - 100);
    }
    workload.program += line + "\n";
  }
  for (std::size_t row = 0; row < workload.rows; ++row) {
    for (std::size_t core = 0; core < kCores; ++core) {
      if (core > 0) workload.input += ' ';
      workload.input += std::to_string(static_cast<int>(random.below(2001)) - 1000);
    }
    workload.input += '\n';
  }
  return workload;
}

// 1,000 steps, each reading only the result of the step before.
Workload chain_workload() {
  static const char* const kSteps[] = {"left", "+", "right", "*", "|", "if"};
  Workload workload{"chain", 10'000'000, 0, "id\n", ""};
  for (std::size_t k = 1; k < 1000; ++k) {
    const std::string step = kSteps[k % std::size(kSteps)];
    const std::string previous = std::to_string(k);
    std::string line = step + " " + previous;
    if (step == "+" || step == "*" || step == "|") line += " " + previous;
    if (step == "if") line += " " + previous + " " + previous;
    workload.program += line + "\n";
  }
  return workload;
}

// The live bound of a workload in bytes.
double live_bound(const Workload& workload) {
  auto instructions = trevalo::parse(workload.program, workload.rows);
  if (!instructions) throw std::runtime_error("the generated program does not parse");
  const auto lifetimes = trevalo::Lifetimes::of(*instructions, workload.rows);
  return static_cast<double>((workload.rows + lifetimes.peak_arrays(*instructions)) *
                             workload.cores * 8);
}

struct Files {
  fs::path dir;
  fs::path program;
  fs::path input;
};

// The workload's files in DIR/name when TREVALO_WORKLOADS=DIR is set, else in
// a fresh temporary directory (removed at exit).
Files write_files(const Workload& workload) {
  fs::path dir;
  if (const char* kept = std::getenv("TREVALO_WORKLOADS")) {
    dir = fs::path(kept) / workload.name;
    fs::create_directories(dir);
  } else {
    std::string pattern = (fs::temp_directory_path() / "trevalo-lifetime-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
  }
  Files files{dir, dir / "program.txt", dir / "input.txt"};
  std::ofstream(files.program, std::ios::binary) << workload.program;
  if (!workload.input.empty()) std::ofstream(files.input, std::ios::binary) << workload.input;
  return files;
}

void measure(benchmark::State& state, const Workload& workload, const Files& files,
             const std::string& binary, const char* option) {
  std::vector<std::string> args;
  if (option != nullptr) args.emplace_back(option);
  if (workload.input.empty()) {
    args.insert(args.end(), {"-n", std::to_string(workload.cores), files.program.string()});
  } else {
    args.insert(args.end(), {files.program.string(), files.input.string()});
  }
  const double bound = live_bound(workload);
  const double limit = bound * 1.1 + 16.0 * 1024 * 1024;
  Measured measured;
  for (auto _ : state) {
    measured = run_child(binary, args);
    state.SetIterationTime(measured.seconds);
  }
  if (measured.status != 0) state.SkipWithError("the run failed");
  constexpr double kMB = 1e6;
  state.counters["peak_MB"] = measured.peak_bytes / kMB;
  state.counters["bound_MB"] = bound / kMB;
  state.counters["limit_MB"] = limit / kMB;
  state.counters["within"] = measured.peak_bytes <= limit ? 1 : 0;
  state.counters["cpu_s"] = measured.cpu_seconds;
  state.counters["faults"] = measured.page_faults;
}

struct Registered {
  Workload spread = spread_workload();
  Workload chain = chain_workload();
  Files spread_files = write_files(spread);
  Files chain_files = write_files(chain);

  Registered() {
    register_runs("BM_Spread300/", spread, spread_files, TREVALO_BINARY, "", 3);
    if (const char* baseline = std::getenv("TREVALO_BASELINE")) {
      register_runs("BM_Spread300/", spread, spread_files, baseline, "/baseline", 3);
    }
    register_runs("BM_Chain1000/", chain, chain_files, TREVALO_BINARY, "", 1);
  }
  ~Registered() {
    if (std::getenv("TREVALO_WORKLOADS") != nullptr) return;
    std::error_code ignored;
    fs::remove_all(spread_files.dir, ignored);
    fs::remove_all(chain_files.dir, ignored);
  }
  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;

  void register_runs(const std::string& prefix, const Workload& workload, const Files& files,
                     const std::string& binary, const std::string& suffix, int repetitions) {
    const struct {
      const char* name;
      const char* option;
    } modes[] = {{"plain", nullptr}, {"csv", "-c"}};
    for (const auto& mode : modes) {
      benchmark::RegisterBenchmark(
          (prefix + mode.name + suffix).c_str(),
          [&workload, &files, binary, option = mode.option](benchmark::State& state) {
            measure(state, workload, files, binary, option);
          })
          ->Iterations(1)
          ->Repetitions(repetitions)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
};

const Registered registered;

}  // namespace
