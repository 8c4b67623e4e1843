#include "trevalo/exercise_check.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

#include "trevalo/bounded_run.hpp"
#include "trevalo/exercise_text.hpp"
#include "trevalo/input.hpp"
#include "trevalo/lifetime.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/near_misses.hpp"
#include "trevalo/result_line.hpp"

namespace trevalo {

namespace {

// A program parsed once, with as many input rows as any case could have.
struct Prepared {
  std::vector<Instruction> instructions;
  std::vector<std::size_t> lines;  // of each instruction
  std::size_t rows_needed = 0;     // the highest input row read, plus one
};

// The line of every instruction, for the explanation of the cost.
class LineCollector final : public ParseListener {
 public:
  void line(const ParsedLine& line) override {
    if (line.has_instruction()) lines.push_back(line.number);
  }
  std::vector<std::size_t> lines;
};

std::optional<Prepared> prepare(std::string_view program, std::vector<ParseError>* errors) {
  LineCollector collector;
  auto parsed = parse(program, std::numeric_limits<std::size_t>::max(), collector);
  if (!parsed) {
    if (errors != nullptr) *errors = std::move(parsed.error());
    return std::nullopt;
  }
  Prepared prepared{
      .instructions = std::move(*parsed), .lines = std::move(collector.lines), .rows_needed = 0};
  for (const Instruction& instruction : prepared.instructions) {
    if (const auto* input = std::get_if<Input>(&instruction)) {
      prepared.rows_needed = std::max(prepared.rows_needed, std::size_t{input->row} + 1);
    }
  }
  return prepared;
}

// A run's outcome with the errors it failed with, as values.
struct Run {
  Outcome outcome;
  std::vector<ParseError> program_errors{};
  std::optional<InputError> input_error{};
};

Run rejected(std::vector<ParseError> errors) {
  Outcome outcome{.kind = Outcome::Kind::Failure, .text = {}, .status = 1};
  for (const ParseError& error : errors) {
    if (!outcome.text.empty()) outcome.text.push_back('\n');
    outcome.text += error.report_line();
    outcome.errors.push_back(
        OutcomeError{.line = error.kind == ParseError::Kind::AtLine ? error.line : 0,
                     .message = error.detail_parts().text()});
  }
  return Run{.outcome = std::move(outcome), .program_errors = std::move(errors)};
}

Run input_failed(InputError error) {
  return Run{.outcome = {.kind = Outcome::Kind::Failure,
                         .text = std::string(kErrorHeading) + " " + error.message(),
                         .status = 2,
                         .errors = {OutcomeError{.line = 0, .message = error.message()}}},
             .input_error = std::move(error)};
}

// Runs a case as the command line would: the input first, then the program
// with that input's rows (reusing `prepared` when every row it reads exists,
// since the parse would then be the same), then the machine.
Run run_prepared(std::string_view program, const Prepared& prepared, const TestInput& input,
                 std::uint64_t work_cap) {
  if (input.cores && *input.cores > std::numeric_limits<std::size_t>::max()) {
    return {.outcome = {.kind = Outcome::Kind::Refused, .text = "příliš mnoho jader", .status = 0}};
  }
  std::optional<std::size_t> cores;
  if (input.cores) cores = static_cast<std::size_t>(*input.cores);
  auto rows = parse_input(input.text, cores);
  if (!rows) return input_failed(std::move(rows.error()));

  const std::uint64_t work = run_work(rows->cores, prepared.instructions.size(), rows->rows.size());
  if (work > work_cap) {
    return {.outcome = {.kind = Outcome::Kind::Refused,
                        .text = "běh by byl příliš drahý: " + std::to_string(rows->cores) +
                                " jader × (" + std::to_string(prepared.instructions.size()) +
                                " instrukcí + " + std::to_string(rows->rows.size()) +
                                " řádků vstupu) je víc než " + std::to_string(work_cap),
                        .status = 0}};
  }
  std::optional<std::vector<Instruction>> reparsed;
  if (prepared.rows_needed > rows->rows.size()) {
    auto parsed = parse(program, rows->rows.size());
    if (!parsed) return rejected(std::move(parsed.error()));
    reparsed = std::move(*parsed);
  }
  const std::span<const Instruction> instructions =
      reparsed ? std::span<const Instruction>(*reparsed) : prepared.instructions;
  auto lifetimes = Lifetimes::of(instructions, rows->rows.size());
  Machine machine(rows->cores, std::move(rows->rows), std::move(lifetimes));
  for (const Instruction& instruction : instructions) machine.exec(instruction);
  Run run{.outcome = {.kind = Outcome::Kind::Line, .text = {}, .status = 0}};
  append_result_line(run.outcome.text, machine.output());
  return run;
}

std::string limits_text(const Exercise& exercise) {
  std::string text;
  if (exercise.max_instructions)
    text = "instrukcí nejvýš " + std::to_string(*exercise.max_instructions);
  if (exercise.max_moves) {
    if (!text.empty()) text += ", ";
    text += "přesunů nejvýš " + std::to_string(*exercise.max_moves);
  }
  return text;
}

// The reference program of an exercise, parsed on first need.
class Reference {
 public:
  explicit Reference(const Exercise& exercise) : exercise_(exercise) {}

  // Prepares the program; its errors when it does not parse.
  std::expected<void, std::vector<ParseError>> ready() {
    if (!tried_) {
      tried_ = true;
      prepared_ = prepare(exercise_.reference, &errors_);
    }
    if (!prepared_) return std::unexpected(errors_);
    return {};
  }
  // What a program must end with on `input`: the reference's outcome, its
  // errors at any line (a correct program may fail elsewhere than the
  // reference does); none when it does not parse.
  std::optional<Outcome> expectation(const TestInput& input) {
    if (exercise_.reference.empty() || !ready()) return std::nullopt;
    return without_lines(
        run_prepared(exercise_.reference, *prepared_, input, exercise_.work_cap).outcome);
  }

 private:
  const Exercise& exercise_;
  bool tried_ = false;
  std::optional<Prepared> prepared_;
  std::vector<ParseError> errors_;
};

// for_each_case with the reference shared between the tests.
template <class Visit>
void walk_cases(const ExerciseTest& test, Reference& reference, Visit&& visit) {
  if (!test.cases.empty() || !test.random || !test.random->seed) {
    for (const TestCase& test_case : test.cases) {
      if (!visit(test_case)) return;
    }
    return;
  }
  RandomCases cases(*test.random, *test.random->seed);
  TestCase drawn;
  while (cases.next(drawn.input)) {
    drawn.expected = reference.expectation(drawn.input);
    if (!visit(std::as_const(drawn))) return;
  }
}
}  // namespace

Outcome run_case(std::string_view program, const TestInput& input, std::uint64_t work_cap) {
  std::vector<ParseError> errors;
  auto prepared = prepare(program, &errors);
  if (!prepared) {
    // The command line reads the input before the program: its error wins.
    std::optional<std::size_t> cores;
    if (input.cores && *input.cores <= std::numeric_limits<std::size_t>::max()) {
      cores = static_cast<std::size_t>(*input.cores);
    }
    auto rows = parse_input(input.text, cores);
    if (!rows) return input_failed(std::move(rows.error())).outcome;
    return rejected(std::move(errors)).outcome;
  }
  return run_prepared(program, *prepared, input, work_cap).outcome;
}

bool satisfies(const Outcome& actual, const Outcome& expected) noexcept {
  if (actual.kind != expected.kind) return false;
  if (expected.status != 0 && actual.status != expected.status) return false;
  if (actual.kind != Outcome::Kind::Failure || expected.errors.empty())
    return actual.text == expected.text;
  // Every error expected is among the actual ones and every actual one is
  // expected, each by its message, and by its line where the expectation
  // names one.
  const auto covers = [](const OutcomeError& want, const OutcomeError& got) {
    return want.message == got.message && (want.line == 0 || want.line == got.line);
  };
  return std::ranges::all_of(expected.errors,
                             [&](const OutcomeError& want) {
                               return std::ranges::any_of(
                                   actual.errors,
                                   [&](const OutcomeError& got) { return covers(want, got); });
                             }) &&
         std::ranges::all_of(actual.errors, [&](const OutcomeError& got) {
           return std::ranges::any_of(expected.errors,
                                      [&](const OutcomeError& want) { return covers(want, got); });
         });
}

// `gradable` is needed on its own, because `all_of` is true for an empty list and a rejected
// program would pass an exercise without tests.
bool CheckReport::all_passed() const noexcept {
  return gradable && std::ranges::all_of(tests, [](const TestResult& test) { return test.passed; });
}

std::optional<std::size_t> CheckReport::first_failure() const noexcept {
  std::optional<std::size_t> best;
  for (std::size_t k = 0; k < tests.size(); ++k) {
    const TestResult& test = tests[k];
    if (test.passed || test.kind != TestResult::Kind::Test) continue;
    if (!best || test.shown_size < tests[*best].shown_size) best = k;
  }
  if (best) return best;
  for (std::size_t k = 0; k < tests.size(); ++k) {
    if (!tests[k].passed) return k;
  }
  return std::nullopt;
}

Message SettleError::message_parts() const {
  Message message;
  switch (kind) {
    case Kind::NoReference:
      return message.own("test „").user(test).own(
          "“ nemá očekávaný výsledek a úkol nemá referenční řešení (klíč reseni)");
    case Kind::ReferenceRejected:
      message.own("referenční řešení nejde spustit:");
      for (const ParseError& error : errors) message.own("\n").append(error.message_parts());
      return message;
  }
  return message;
}

std::expected<void, SettleError> settle(Exercise& exercise, std::uint64_t seed) {
  Reference reference(exercise);
  const auto need_reference = [&](const ExerciseTest& test) -> std::expected<void, SettleError> {
    if (exercise.reference.empty()) {
      return std::unexpected(
          SettleError{.kind = SettleError::Kind::NoReference, .test = test.name});
    }
    if (auto ready = reference.ready(); !ready) {
      return std::unexpected(SettleError{.kind = SettleError::Kind::ReferenceRejected,
                                         .test = {},
                                         .errors = std::move(ready.error())});
    }
    return {};
  };
  for (ExerciseTest& test : exercise.tests) {
    if (test.random && test.cases.empty()) {
      if (!test.random->seed) test.random->seed = seed;
      if (auto ready = need_reference(test); !ready) return ready;
    }
    for (TestCase& test_case : test.cases) {
      if (test_case.expected) continue;
      if (auto ready = need_reference(test); !ready) return ready;
      test_case.expected = reference.expectation(test_case.input);
    }
  }
  return {};
}

std::size_t case_count(const ExerciseTest& test) noexcept {
  if (test.cases.empty() && test.random && test.random->seed && !test.random->cores.empty()) {
    return test.random->total();
  }
  return test.cases.size();
}

void for_each_case(const Exercise& exercise, const ExerciseTest& test,
                   const std::function<bool(const TestCase&)>& visit) {
  Reference reference(exercise);
  walk_cases(test, reference, visit);
}

namespace {

// Where the first wrong value of a failed case came from, for a case small
// enough to read cell by cell.
std::optional<TestResult::Traced> traced(std::string_view program, const Prepared& prepared,
                                         const TestResult& result) {
  const std::optional<std::size_t> core = first_differing_core(result.expected, result.actual);
  if (!core) return std::nullopt;
  std::optional<std::size_t> cores;
  if (result.input.cores) {
    if (*result.input.cores > kMaxTracedCores) return std::nullopt;
    cores = static_cast<std::size_t>(*result.input.cores);
  }
  auto rows = parse_input(result.input.text, cores);
  if (!rows || rows->cores > kMaxTracedCores) return std::nullopt;
  std::optional<std::vector<Instruction>> reparsed;
  if (prepared.rows_needed > rows->rows.size()) {
    auto parsed = parse(program, rows->rows.size());
    if (!parsed) return std::nullopt;
    reparsed = std::move(*parsed);
  }
  auto cells = last_value_sources(reparsed ? *reparsed : prepared.instructions, *rows, *core);
  if (!cells) return std::nullopt;
  return TestResult::Traced{.core = *core, .cells = std::move(*cells)};
}

}  // namespace

CheckReport check(const Exercise& exercise, std::string_view program) {
  CheckReport report;
  report.unseen_hidden_points = exercise.unseen_hidden_points;
  auto prepared = prepare(program, &report.errors);
  report.gradable = prepared.has_value();
  if (!report.gradable) {
    // The analysis reads the program as the check did, with every input row
    // there; it finds the same errors, and what each was probably meant as.
    report.near_misses = error_near_misses(program);
    // The same errors, unless the two readings ever part: then no questions
    // rather than a question beside the wrong error.
    if (report.near_misses.size() != report.errors.size()) report.near_misses.clear();
    report.near_misses.resize(report.errors.size());
  }
  if (prepared) {
    report.explanation = explain_cost(prepared->instructions, prepared->lines);
    report.cost = report.explanation.cost;
  }
  const Run not_run = report.gradable ? Run{} : rejected(report.errors);

  Reference reference(exercise);
  for (const ExerciseTest& test : exercise.tests) {
    TestResult result{.kind = TestResult::Kind::Test,
                      .name = test.name,
                      .points = test.points,
                      .earned = 0,
                      .hidden = test.hidden,
                      .passed = report.gradable,
                      .cases = case_count(test)};
    if (!prepared) {
      // Nothing runs: the first case stands for the test, none is drawn.
      result.actual = not_run.outcome;
      result.program_errors = not_run.program_errors;
      if (!test.cases.empty()) {
        result.input = test.cases[0].input;
        result.expected = test.cases[0].expected.value_or(Outcome{});
      }
    } else {
      // Every case runs (a passing program runs them all anyway), and of the
      // failed ones the smallest is shown: fewest cores, rows, smallest values.
      // A case no smaller than the one shown is not run once one failed.
      std::size_t k = 0;
      std::optional<CaseSize> failed;
      walk_cases(test, reference, [&](const TestCase& test_case) {
        const CaseSize size = case_size(test_case.input);
        const std::size_t index = k++;
        if (failed && !(size < *failed)) return true;
        Run run = run_prepared(program, *prepared, test_case.input, exercise.work_cap);
        const bool ok = test_case.expected && satisfies(run.outcome, *test_case.expected);
        if (index == 0 || !ok) {
          result.shown_case = index;
          result.shown_size = size;
          result.input = test_case.input;
          result.expected = test_case.expected.value_or(Outcome{});
          result.actual = std::move(run.outcome);
          result.program_errors = std::move(run.program_errors);
          result.input_error = std::move(run.input_error);
        }
        if (!ok) {
          result.passed = false;
          ++result.failed_cases;
          failed = size;
        }
        return true;
      });
      if (k == 0) result.passed = false;  // a test without cases proves nothing
      if (!result.passed) result.traced = traced(program, *prepared, result);
    }
    if (result.passed) result.earned = result.points;
    report.max_points += result.points;
    report.points += result.earned;
    report.tests.push_back(std::move(result));
  }

  if (exercise.has_limits()) {
    // A cheap program earns nothing unless it is also right.
    const bool all_tests =
        std::ranges::all_of(report.tests, [](const TestResult& test) { return test.passed; });
    const bool within = report.gradable && all_tests && exercise.within_limits(report.cost);
    TestResult limits{.kind = TestResult::Kind::Limits,
                      .name = "cena programu",
                      .points = exercise.limit_points,
                      .earned = within ? exercise.limit_points : 0,
                      .hidden = false,
                      .passed = within,
                      .cases = 1};
    limits.expected =
        Outcome{.kind = Outcome::Kind::Line, .text = limits_text(exercise), .status = 0};
    limits.actual =
        report.gradable
            ? Outcome{.kind = Outcome::Kind::Line,
                      .text = cost_text(report.cost) +
                              (all_tests ? "" : " (body za cenu jen se všemi testy splněnými)"),
                      .status = 0}
            : not_run.outcome;
    report.max_points += limits.points;
    report.points += limits.earned;
    report.tests.push_back(std::move(limits));
  }
  return report;
}

}  // namespace trevalo
