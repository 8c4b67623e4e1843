// Exercises: a task for students with the tests a program must pass, its
// reference solution and the limits on the cost of a solution. This is the
// model every front end shares; reading it from a file, and keeping hidden
// tests away from students, is the front ends' business. Also the generator
// of random test inputs (a seeded SplitMix64 stream, the same on every
// platform).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/cost.hpp"

namespace trevalo {

// What a test hands the program, as the command line takes it: an input text
// (rows of numbers, one column per core) and/or a core count.
struct TestInput {
  std::string text;
  std::optional<std::uint64_t> cores;

  friend bool operator==(const TestInput&, const TestInput&) = default;
};

// One error of a failed run: the program line it names (0: none; in an
// expectation, any line) and its message without the heading.
struct OutcomeError {
  std::size_t line = 0;
  std::string message;

  friend bool operator==(const OutcomeError&, const OutcomeError&) = default;
};

// How a run ends: its plain result line, or the failure the command line
// reports, or the checker's refusal to run it at all.
struct Outcome {
  enum class Kind : std::uint8_t {
    Line,     // text: the plain result line, without its line feed
    Failure,  // text: the error lines the command line writes, without styles
              // ("Chyba na řádku 2: …", "Chyba: …"; one per program error)
    Refused,  // text: why the checker did not run it (the work cap)
  };
  Kind kind = Kind::Line;
  std::string text;
  // Failure: the command line's exit status (1 the program was rejected, 2 the
  // run failed); in an expectation, 0 leaves it open.
  int status = 0;
  // Failure: its errors as values, in the order of `text`'s lines; what an
  // expected failure is matched by.
  std::vector<OutcomeError> errors{};

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// An expected failure as an exercise file writes it: one error a line, either
// "Chyba na řádku N: message" (only a program failing at line N matches it),
// or "Chyba: message" or the message alone (failing at any line).
[[nodiscard]] Outcome expected_failure(std::string_view text, int status);

// What every program that fails as `actual` did matches, wherever its errors
// are: each distinct message once, one a line, none naming a line.
[[nodiscard]] Outcome without_lines(const Outcome& actual);

// One run of a test: the input and what it must end with (absent until the
// reference program has given it).
struct TestCase {
  TestInput input;
  std::optional<Outcome> expected;
};

// How big a case is, in the order a student is best shown a failure: fewest
// cores, then fewest rows, then the smallest largest value (in magnitude).
struct CaseSize {
  std::uint64_t cores = 0;
  std::uint64_t rows = 0;
  std::uint64_t magnitude = 0;
  friend auto operator<=>(const CaseSize&, const CaseSize&) = default;
};
// The size of `input` as the command line would read it: its core count, or
// the words of its first row; its rows that hold a word; its largest |value|
// (a word that is no number counts as the largest).
[[nodiscard]] CaseSize case_size(const TestInput& input) noexcept;

// The small cases a public group also gets (unless the teacher turns them
// off): one row each of this many cores, values near 0.
inline constexpr std::uint64_t kLadderCores[] = {1, 2, 3, 4, 8};
inline constexpr std::int64_t kLadderMagnitude = 9;

// How a group of random cases is generated. Case k has rows x cores values,
// cores = cores[k % cores.size()], each value uniform in [low, high]. With
// `ladder`, kLadderCores cases of one row follow, with values of [low, high]
// nearest 0 (at most 2 * kLadderMagnitude + 1 of them).
struct RandomSpec {
  std::size_t count = 0;
  bool ladder = false;
  std::optional<std::uint64_t> seed;  // absent: chosen when the tests are run
  std::size_t rows = 1;
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::vector<std::uint64_t> cores;

  // Cases in all: `count`, and the ladder's.
  [[nodiscard]] std::size_t total() const noexcept {
    return count + (ladder ? std::size(kLadderCores) : 0);
  }
};

// A test: one case ([[test]]) or a group of cases that earns its points only
// when every case passes ([[nahodne]]).
struct ExerciseTest {
  std::string name;
  std::uint32_t points = 1;
  bool hidden = false;
  std::vector<TestCase> cases;
  std::optional<RandomSpec> random;  // a generated group
};

// The default cap on the work of one case: cores x (instructions + input rows).
inline constexpr std::uint64_t kDefaultWorkCap = 20'000'000;
// The most work one case may be allowed: cores x (instructions + rows) is
// also about how many values the machine holds at once.
inline constexpr std::uint64_t kMaxWorkCap = 100'000'000;
// The most tests ([[test]] and [[nahodne]] together) one exercise file, or
// one bundle, holds.
inline constexpr std::size_t kMaxTests = 1000;

struct Exercise {
  std::string id;
  std::int64_t version = 1;
  std::string title;
  std::string task;       // Markdown
  std::string reference;  // the teacher's program; empty when not at hand
  std::optional<std::size_t> max_instructions;
  std::optional<std::size_t> max_moves;  // sort, left and right
  std::uint32_t limit_points = 0;        // earned when the cost is within the limits
  std::uint64_t work_cap = kDefaultWorkCap;
  std::vector<ExerciseTest> tests;  // in file order: public ones, then hidden ones
  // The teacher's hints (Markdown), in the order they are revealed; public,
  // like the task.
  std::vector<std::string> hints;
  // The points of hidden tests that are not loaded (the student's copy says
  // how many there are without holding them).
  std::uint32_t unseen_hidden_points = 0;
  std::string frozen_by;  // the tool version that wrote the expected lines

  [[nodiscard]] bool has_limits() const noexcept { return max_instructions || max_moves; }
  // Whether a program of this cost keeps to every limit (whatever its tests).
  [[nodiscard]] bool within_limits(const Cost& cost) const noexcept {
    return (!max_instructions || cost.instructions <= *max_instructions) &&
           (!max_moves || cost.moves <= *max_moves);
  }
};

// A stream of 64-bit values from a seed (SplitMix64: the state advances by
// 0x9E3779B97F4A7C15, each output is the state mixed by two xor-shift-multiply
// rounds). Only unsigned 64-bit arithmetic, so the stream is the same
// everywhere.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}
  [[nodiscard]] std::uint64_t next() noexcept;
  // A value in [low, high] (low <= high), without modulo bias: outputs past
  // the largest multiple of the range's width are drawn again.
  [[nodiscard]] std::int64_t between(std::int64_t low, std::int64_t high) noexcept;

 private:
  std::uint64_t state_;
};

// The most cells (cores x rows, summed over the cases) one random group may
// have: its cases are drawn at every check, and a frozen group is written out.
inline constexpr std::uint64_t kMaxGroupCells = 1'000'000;

// The cells of `spec`: rows x cores summed over its cases (saturating).
[[nodiscard]] std::uint64_t cells_of(const RandomSpec& spec) noexcept;

// The cases of `spec` drawn from `seed` one at a time, so no group is ever
// held whole: case k is one text of `rows` lines ("v v v\n") and the core
// count cores[k % cores.size()]; with zero cores the text is empty.
class RandomCases {
 public:
  RandomCases(const RandomSpec& spec, std::uint64_t seed) noexcept
      : spec_(&spec), stream_(seed), ladder_stream_(seed ^ kLadderSalt) {}
  // Draws the next case into `input` (its text's storage reused); false
  // after the last.
  bool next(TestInput& input);

 private:
  // The ladder draws from a stream of its own, so the random cases are the
  // same with it or without it.
  static constexpr std::uint64_t kLadderSalt = 0x6c61646465720000;
  void write_row(TestInput& input, std::uint64_t cores, std::size_t rows, std::int64_t low,
                 std::int64_t high, SplitMix64& stream);

  const RandomSpec* spec_;
  SplitMix64 stream_;
  SplitMix64 ladder_stream_;
  std::size_t drawn_ = 0;
};

// The expected line normalised: words separated by any run of ASCII blanks or
// line ends become single-space separated, blanks at the ends go.
[[nodiscard]] std::string normalize_line(std::string_view line);

}  // namespace trevalo
