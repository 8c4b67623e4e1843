// The exercise checker: runs a program on the cases of an exercise and
// compares each outcome with the expected one, the way the command line would
// run it, and measures the program's cost against the exercise's limits. One
// result model, in file order, that every report is written from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/cost.hpp"
#include "trevalo/exercise.hpp"
#include "trevalo/input.hpp"
#include "trevalo/instruction.hpp"
#include "trevalo/message.hpp"
#include "trevalo/parse.hpp"
#include "trevalo/value_sources.hpp"

namespace trevalo {

// The outcome of running `program` on `input` as the command line would, in
// memory. A case whose work (run_work: cores x (instructions + input rows)) exceeds
// `work_cap` is refused before the machine is built.
[[nodiscard]] Outcome run_case(std::string_view program, const TestInput& input,
                               std::uint64_t work_cap);

// True when `actual` satisfies `expected`: the same result line; or, for a
// failure, the same status (an expectation's 0 matches either) and the same
// errors, each by its message and by its line only where the expectation
// names one (an expectation without errors compares the text).
[[nodiscard]] bool satisfies(const Outcome& actual, const Outcome& expected) noexcept;

// The result of one test, or of the cost check (kind Limits).
struct TestResult {
  enum class Kind : std::uint8_t { Test, Limits };
  Kind kind = Kind::Test;
  std::string name;
  std::uint32_t points = 0;  // what it is worth
  std::uint32_t earned = 0;  // points when passed, else 0
  bool hidden = false;
  bool passed = false;
  std::size_t cases = 1;  // cases in the test
  std::size_t failed_cases = 0;
  // The smallest failed case (fewest cores, then rows, then smallest
  // values; the first of equals), or 0; failed_cases counts the failures
  // seen on the way (cases no smaller than a failure are not run).
  std::size_t shown_case = 0;
  CaseSize shown_size{};
  TestInput input{};  // of the shown case
  Outcome expected{};
  Outcome actual{};
  // Why the shown case failed to run, as values (`actual` holds their text):
  // the program's errors with this case's input, or the input's error.
  std::vector<ParseError> program_errors{};
  std::optional<InputError> input_error{};
  // For a wrong result of a small case: the input cells the first wrong
  // value was computed from.
  struct Traced {
    std::size_t core = 0;
    std::vector<InputCell> cells;
  };
  std::optional<Traced> traced{};
};

// What a check of one program found.
struct CheckReport {
  // False when the program does not parse (with any number of input rows):
  // then `errors` says why and no test ran; every test counts as failed.
  bool gradable = true;
  std::vector<ParseError> errors;
  // Beside each of `errors`, the question what its word was probably meant
  // as ("nemysleli jste copy?", teaching::near_misses); empty for none.
  std::vector<std::string> near_misses;
  Cost cost;
  // Why the program costs what it does (gradable programs only).
  CostExplanation explanation;
  std::vector<TestResult> tests;  // file order; the cost check last
  std::uint32_t points = 0;
  std::uint32_t max_points = 0;
  std::uint32_t unseen_hidden_points = 0;  // of hidden tests not run

  [[nodiscard]] bool all_passed() const noexcept;
  // The failed test to show first: the one whose shown case is smallest
  // (the first of equals); the cost check only when no test failed. None
  // when everything passed.
  [[nodiscard]] std::optional<std::size_t> first_failure() const noexcept;
};

// Why the expected outcomes of an exercise could not be settled.
struct SettleError {
  enum class Kind : std::uint8_t { NoReference, ReferenceRejected };
  Kind kind;
  std::string test;                  // NoReference: the test with a case and no expectation
  std::vector<ParseError> errors{};  // ReferenceRejected

  [[nodiscard]] Message message_parts() const;
  [[nodiscard]] std::string message() const { return message_parts().text(); }
};

// Settles an exercise for checking: random groups without stored cases get a
// seed (their own, else `seed`) and will draw their cases when checked, the
// reference program giving each its expectation; every stored case without
// an expected outcome gets the reference's. Generates no case, so its cost
// is that of the stored cases alone.
[[nodiscard]] std::expected<void, SettleError> settle(Exercise& exercise, std::uint64_t seed);

// The number of cases `test` has: its stored ones, else its group's count.
[[nodiscard]] std::size_t case_count(const ExerciseTest& test) noexcept;

// Walks the cases of `test` (of a settled `exercise`) in order, each with its
// expected outcome, one at a time: a drawn case lives only until `visit`
// returns, so a group is never held whole. `visit` returns false to stop.
void for_each_case(const Exercise& exercise, const ExerciseTest& test,
                   const std::function<bool(const TestCase&)>& visit);

// Checks `program` against every test of a settled `exercise` and against
// its limits. A program that does not parse runs nothing, and no case is
// drawn for it.
[[nodiscard]] CheckReport check(const Exercise& exercise, std::string_view program);

}  // namespace trevalo
