#include "trevalo/exercise.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "trevalo/exercise_check.hpp"
#include "trevalo/exercise_text.hpp"
#include "trevalo/result_line.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo {
// Readable failures.
void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{kind " << static_cast<int>(outcome.kind) << ", \"" << outcome.text << "\", status "
       << outcome.status;
  for (const OutcomeError& error : outcome.errors)
    *out << ", [" << error.line << "] " << error.message;
  *out << "}";
}
}  // namespace trevalo

namespace {

using namespace trevalo;

TEST(SplitMix64, KnownStreamFromSeedZero) {
  // The published first outputs of SplitMix64 from seed 0: the stream is the
  // same on every platform, so frozen random cases stay valid.
  SplitMix64 stream(0);
  EXPECT_EQ(stream.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(stream.next(), 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(stream.next(), 0x06C45D188009454FULL);
}

TEST(SplitMix64, BetweenStaysInRange) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t low, high;
  } ranges[] = {{0, 0},           {-3, 3},      {0, 4},       {kMin, kMin + 1},
                {kMax - 2, kMax}, {kMin, kMax}, {-1000, 1000}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(std::to_string(range.low) + ".." + std::to_string(range.high));
    SplitMix64 stream(42);
    bool saw_low = false;
    for (int k = 0; k < 2000; ++k) {
      const std::int64_t value = stream.between(range.low, range.high);
      ASSERT_GE(value, range.low);
      ASSERT_LE(value, range.high);
      saw_low = saw_low || value == range.low;
    }
    if (static_cast<std::uint64_t>(range.high) - static_cast<std::uint64_t>(range.low) < 10) {
      EXPECT_TRUE(saw_low);
    }
  }
}

std::vector<TestInput> draw_all(const RandomSpec& spec, std::uint64_t seed) {
  std::vector<TestInput> inputs;
  RandomCases cases(spec, seed);
  TestInput input;
  while (cases.next(input)) inputs.push_back(input);
  return inputs;
}

TEST(RandomCases, CyclesCoreCountsAndIsStable) {
  const RandomSpec spec{
      .count = 4, .seed = std::nullopt, .rows = 2, .low = -9, .high = 9, .cores = {2, 0, 3}};
  const auto inputs = draw_all(spec, 7);
  ASSERT_EQ(inputs.size(), 4U);
  EXPECT_EQ(inputs[0].cores, 2U);
  EXPECT_EQ(inputs[1], (TestInput{.text = "", .cores = 0}));
  EXPECT_EQ(inputs[2].cores, 3U);
  EXPECT_EQ(inputs[3].cores, 2U);
  // Two rows of the case's core count.
  for (const TestInput& input : {inputs[0], inputs[2], inputs[3]}) {
    std::istringstream lines(input.text);
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
      ++rows;
      std::istringstream words(line);
      std::uint64_t count = 0;
      std::int64_t value = 0;
      while (words >> value) {
        ++count;
        EXPECT_GE(value, -9);
        EXPECT_LE(value, 9);
      }
      EXPECT_EQ(count, *input.cores);
    }
    EXPECT_EQ(rows, 2);
  }
  EXPECT_EQ(draw_all(spec, 7), inputs);
  EXPECT_NE(draw_all(spec, 8)[0], inputs[0]);
  // A frozen text of this seed, so a change of the generator cannot pass unnoticed.
  EXPECT_EQ(inputs[0].text, "-4 5\n7 2\n");
}

// The ladder of small cases follows the random ones and leaves them as they were.
TEST(RandomCases, LadderOfSmallCases) {
  RandomSpec spec{
      .count = 4, .seed = std::nullopt, .rows = 2, .low = -1000, .high = 1000, .cores = {64}};
  const auto plain = draw_all(spec, 7);
  spec.ladder = true;
  EXPECT_EQ(spec.total(), 9U);
  const auto with_ladder = draw_all(spec, 7);
  ASSERT_EQ(with_ladder.size(), 9U);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), with_ladder.begin()));
  const struct {
    std::int64_t low, high, least, most;
  } ranges[] = {{-1000, 1000, -9, 9},
                {0, 4, 0, 4},
                {100, 200, 100, 118},
                {-500, -300, -318, -300},
                {5, 5, 5, 5}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.low);
    spec.low = range.low;
    spec.high = range.high;
    const auto inputs = draw_all(spec, 3);
    for (std::size_t k = 0; k < std::size(kLadderCores); ++k) {
      const TestInput& input = inputs[spec.count + k];
      EXPECT_EQ(input.cores, kLadderCores[k]);
      std::istringstream words(input.text);
      std::int64_t value = 0;
      std::uint64_t count = 0;
      while (words >> value) {
        ++count;
        EXPECT_GE(value, range.least);
        EXPECT_LE(value, range.most);
      }
      EXPECT_EQ(count, kLadderCores[k]);  // one row
      EXPECT_EQ(std::count(input.text.begin(), input.text.end(), '\n'), 1);
    }
  }
  // A group without input rows gets core counts alone.
  spec.rows = 0;
  EXPECT_EQ(draw_all(spec, 3).back(), (TestInput{.text = "", .cores = 8}));
  EXPECT_EQ(cells_of(spec), 0U);
  spec.rows = 2;
  EXPECT_EQ(cells_of(spec), 4U * 64 * 2 + 18);
}

TEST(CaseSize, CoresRowsThenValues) {
  const struct {
    TestInput input;
    CaseSize expected;
  } cases[] = {
      {{"1 2 3\n", std::nullopt}, {3, 1, 3}},
      {{"1 -20\n\n5 6\n", std::nullopt}, {2, 2, 20}},
      {{"", 8}, {8, 0, 0}},
      {{"7\n", 1}, {1, 1, 7}},
      {{"x 1\n", std::nullopt}, {2, 1, std::numeric_limits<std::uint64_t>::max()}},
      {{"  -9223372036854775808\r\n", std::nullopt}, {1, 1, 9223372036854775808ULL}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.text);
    EXPECT_EQ(case_size(c.input), c.expected);
  }
  EXPECT_LT((CaseSize{1, 9, 9}), (CaseSize{2, 1, 1}));
  EXPECT_LT((CaseSize{2, 1, 9}), (CaseSize{2, 2, 1}));
}

// Of a group's failed cases the smallest is shown, and of the failed tests
// the one whose case is smallest comes first.
TEST(Check, SmallestFailedCaseFirst) {
  Exercise exercise;
  exercise.id = "s";
  const auto test = [](std::string name, std::vector<std::string> inputs) {
    ExerciseTest out{
        .name = std::move(name), .points = 1, .hidden = false, .cases = {}, .random = std::nullopt};
    for (std::string& input : inputs) {
      out.cases.push_back({{std::move(input), std::nullopt},
                           Outcome{.kind = Outcome::Kind::Line, .text = "?", .status = 0}});
    }
    return out;
  };
  exercise.tests.push_back(test("jeden", {"5 6 7 8\n"}));
  exercise.tests.push_back(
      test("skupina", {"1 2 3 4 5 6 7 8\n", "40 50\n", "9\n", "3 4\n", "-3\n"}));
  const CheckReport report = check(exercise, "x: input 1\n");
  ASSERT_EQ(report.tests.size(), 2U);
  EXPECT_EQ(report.tests[1].shown_case, 4U);
  EXPECT_EQ(report.tests[1].input.text, "-3\n");
  EXPECT_EQ(report.tests[1].shown_size, (CaseSize{1, 1, 3}));
  // Each smaller case ran and failed; "3 4" did not run, as it is no smaller
  // than the one-core "9" that had failed before it.
  EXPECT_EQ(report.tests[1].failed_cases, 4U);
  EXPECT_EQ(report.first_failure(), 1U);
  EXPECT_EQ(first_failure_line(report),
            "Nejmenší neúspěšný případ: „skupina“ (případ 5 z 5, jader: 1, řádků: 1)");
  // One failed single case: nothing to choose among.
  exercise.tests.pop_back();
  EXPECT_EQ(first_failure_line(check(exercise, "x: input 1\n")), "");
}

TEST(NormalizeLine, Table) {
  const struct {
    std::string_view in, out;
  } cases[] = {{"1 3 6 10", "1 3 6 10"},
               {" 1  3\t6 10 \n", "1 3 6 10"},
               {"", ""},
               {"\n", ""},
               {"-5\r\n", "-5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normalize_line(c.in), c.out);
  }
}

TEST(ResultLine, UniformStoredAndEmpty) {
  const struct {
    Vector vector;
    std::string_view line;
  } cases[] = {
      {Vector::uniform(-12, 3), "-12 -12 -12"},
      {Vector::uniform(7, 0), ""},
      {Vector::stored({std::numeric_limits<std::int64_t>::min(), 0, 9}),
       "-9223372036854775808 0 9"},
      {Vector::stored({}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string out = "x";
    append_result_line(out, c.vector);
    EXPECT_EQ(out, "x" + std::string(c.line));
  }
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string without an error, so a missing .out shows up as a failed comparison in the caller.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(RunCase, PlainLineIsTheCommandLinesOutput) {
  // The expected outputs of the shipped examples are the command line's bytes.
  const std::filesystem::path examples = std::filesystem::path(TREVALO_SOURCE_DIR) / "examples";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".trv") continue;
    auto base = entry.path();
    if (std::filesystem::exists(base.replace_extension(".args"))) continue;
    SCOPED_TRACE(entry.path().string());
    const Outcome outcome =
        run_case(read_file(entry.path()),
                 TestInput{.text = read_file(base.replace_extension(".in")), .cores = std::nullopt},
                 kDefaultWorkCap);
    ASSERT_EQ(outcome.kind, Outcome::Kind::Line) << outcome.text;
    EXPECT_EQ(outcome.text + "\n", read_file(base.replace_extension(".out")));
    ++compared;
  }
  EXPECT_GE(compared, 6);
}

TEST(RunCase, Outcomes) {
  using Kind = Outcome::Kind;
  const struct {
    std::string_view program;
    TestInput input;
    Outcome outcome;
  } cases[] = {
      {"x: input 1\ny: left x\n", {"1 2 3\n", std::nullopt}, {Kind::Line, "3 1 2", 0}},
      {"i: id\n", {"", 4}, {Kind::Line, "0 1 2 3", 0}},
      {"i: id\n",
       {"1 2\n", 3},
       {Kind::Failure,
        "Chyba: vstup má 2 sloupců, ale procesor má 3 jader",
        2,
        {{0, "vstup má 2 sloupců, ale procesor má 3 jader"}}}},
      // The input is read first: its error wins over the program's.
      {"+ 1\n",
       {"1 x\n", std::nullopt},
       {Kind::Failure, "Chyba: „x“ není platné číslo", 2, {{0, "„x“ není platné číslo"}}}},
      {"a: const 1\n+ a b\nleft\n",
       {"", 2},
       {Kind::Failure,
        "Chyba na řádku 2: návěšť „b“ nebyla definována\nChyba na řádku 3: instrukce left "
        "potřebuje 1 argumentů, ale dostala 0",
        1,
        {{2, "návěšť „b“ nebyla definována"},
         {3, "instrukce left potřebuje 1 argumentů, ale dostala 0"}}}},
      // Parsed once with any number of rows, again when a row read is missing.
      {"x: input 2\n",
       {"5 6\n", std::nullopt},
       {Kind::Failure,
        "Chyba na řádku 1: vstup číslo 2 neexistuje, vstupů je 1",
        1,
        {{1, "vstup číslo 2 neexistuje, vstupů je 1"}}}},
      {"# nic\n",
       {"", 1},
       {Kind::Failure, "Chyba: program je prázdný", 1, {{0, "program je prázdný"}}}},
      {"i: id\n",
       {"", 1'000'000'000'000ULL},
       {Kind::Refused,
        "běh by byl příliš drahý: 1000000000000 jader × (1 instrukcí + 0 řádků vstupu) je víc než "
        "20000000",
        0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(run_case(c.program, c.input, kDefaultWorkCap), c.outcome);
  }
}

// A status of 0 in the expected outcome stands for any failure status, but kind and text must
// still agree.
TEST(Satisfies, FailureStatusZeroMatchesEither) {
  const Outcome failure{.kind = Outcome::Kind::Failure, .text = "x", .status = 2};
  EXPECT_TRUE(satisfies(failure, {Outcome::Kind::Failure, "x", 0}));
  EXPECT_TRUE(satisfies(failure, {Outcome::Kind::Failure, "x", 2}));
  EXPECT_FALSE(satisfies(failure, {Outcome::Kind::Failure, "x", 1}));
  EXPECT_FALSE(satisfies(failure, {Outcome::Kind::Line, "x", 0}));
}

TEST(Satisfies, AnExpectedErrorMatchesByTextAndByLineOnlyWhereWritten) {
  const Outcome at1 = run_case("b: input 2\n", {"5 6\n", std::nullopt}, kDefaultWorkCap);
  const Outcome at5 =
      run_case("# a\n# b\n# c\n# d\nb: input 2\n", {"5 6\n", std::nullopt}, kDefaultWorkCap);
  const Outcome twice =
      run_case("a: input 2\nb: input 2\n", {"5 6\n", std::nullopt}, kDefaultWorkCap);
  const Outcome more =
      run_case("a: input 2\nb: input 3\n", {"5 6\n", std::nullopt}, kDefaultWorkCap);
  const Outcome input = run_case("i: id\n", {"1 x\n", std::nullopt}, kDefaultWorkCap);
  constexpr std::string_view kMissing = "vstup číslo 2 neexistuje, vstupů je 1";
  const struct {
    std::string_view expected;
    int status;
    const Outcome* actual;
    bool matches;
  } cases[] = {
      {kMissing, 1, &at1, true},
      {kMissing, 1, &at5, true},
      {kMissing, 0, &at5, true},
      {kMissing, 2, &at5, false},
      {"Chyba: vstup číslo 2 neexistuje, vstupů je 1", 1, &at1, true},
      // The teacher wrote the line: it counts.
      {"Chyba na řádku 5: vstup číslo 2 neexistuje, vstupů je 1", 1, &at5, true},
      {"Chyba na řádku 5: vstup číslo 2 neexistuje, vstupů je 1", 1, &at1, false},
      // Each distinct message once covers it at every line.
      {kMissing, 1, &twice, true},
      {"vstup číslo 2 neexistuje, vstupů je 1\nvstup číslo 3 neexistuje, vstupů je 1", 1, &more,
       true},
      {kMissing, 1, &more, false},
      {"vstup číslo 2 neexistuje, vstupů je 1\nvstup číslo 3 neexistuje, vstupů je 1", 1, &at1,
       false},
      {"jiná chyba", 1, &at1, false},
      {"„x“ není platné číslo", 2, &input, true},
      {"Chyba: „x“ není platné číslo", 0, &input, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.expected) + " / " + c.actual->text);
    EXPECT_EQ(satisfies(*c.actual, expected_failure(c.expected, c.status)), c.matches);
  }
  // What freezing writes matches wherever a program fails the same way.
  const Outcome bare = without_lines(twice);
  EXPECT_EQ(bare.text, kMissing);
  EXPECT_EQ(bare.errors, (std::vector<OutcomeError>{{0, std::string(kMissing)}}));
  EXPECT_TRUE(satisfies(at1, bare));
  EXPECT_TRUE(satisfies(at5, bare));
}

TEST(Check, AnErrorTestPassesAProgramThatFailsOnAnotherLine) {
  Exercise exercise;
  exercise.id = "e";
  exercise.reference = "a: input 1\n# nic\nb: input 2\n+ a b\n";
  exercise.tests.push_back(ExerciseTest{.name = "krátký vstup",
                                        .points = 1,
                                        .hidden = false,
                                        .cases = {{{"1 2\n", std::nullopt}, std::nullopt}},
                                        .random = std::nullopt});
  ASSERT_TRUE(settle(exercise, 0));
  EXPECT_EQ(exercise.tests[0].cases[0].expected->text, "vstup číslo 2 neexistuje, vstupů je 1");
  EXPECT_TRUE(check(exercise, "b: input 2\na: input 1\n+ a b\n").all_passed());
  EXPECT_FALSE(check(exercise, "a: input 1\n").all_passed());
}

Exercise prefix_exercise() {
  Exercise exercise;
  exercise.id = "p";
  exercise.reference =
      "x: input 1\ni: id\nnula: const 0\nd: const 1\nl: left x\nm: >= i d\nk: if m l nula\n+ x k\n";
  exercise.max_moves = 1;
  exercise.limit_points = 2;
  exercise.unseen_hidden_points = 5;
  exercise.tests.push_back(ExerciseTest{.name = "dvě",
                                        .points = 1,
                                        .hidden = false,
                                        .cases = {{{"1 2\n", std::nullopt}, std::nullopt}},
                                        .random = std::nullopt});
  exercise.tests.push_back(ExerciseTest{
      .name = "náhodné",
      .points = 3,
      .hidden = true,
      .cases = {},
      .random = RandomSpec{
          .count = 5, .seed = std::nullopt, .rows = 1, .low = 0, .high = 9, .cores = {1, 2}}});
  return exercise;
}

TEST(Check, ResultsInFileOrderWithCostLast) {
  Exercise exercise = prefix_exercise();
  ASSERT_TRUE(settle(exercise, 99));
  EXPECT_EQ(exercise.tests[1].random->seed, 99U);
  // Settling draws nothing: the group's cases come one at a time in each check.
  EXPECT_TRUE(exercise.tests[1].cases.empty());
  EXPECT_EQ(case_count(exercise.tests[1]), 5U);

  const CheckReport right = check(exercise, exercise.reference);
  EXPECT_TRUE(right.all_passed());
  EXPECT_EQ(right.points, 6U);
  EXPECT_EQ(right.max_points, 6U);
  EXPECT_EQ(right.unseen_hidden_points, 5U);
  EXPECT_EQ(right.cost, (Cost{.instructions = 8, .moves = 1}));
  ASSERT_EQ(right.tests.size(), 3U);
  EXPECT_EQ(right.tests[0].name, "dvě");
  EXPECT_TRUE(right.tests[1].hidden);
  EXPECT_EQ(right.tests[2].kind, TestResult::Kind::Limits);
  EXPECT_EQ(right.tests[2].actual.text, "instrukcí: 8, přesunů: 1");

  // Cheap but wrong: no points for the cost either. The group shows its first failure.
  const CheckReport wrong = check(exercise, "x: input 1\n");
  EXPECT_TRUE(wrong.gradable);
  EXPECT_EQ(wrong.points, 0U);
  EXPECT_FALSE(wrong.tests[0].passed);
  EXPECT_EQ(wrong.tests[0].expected.text, "1 3");
  EXPECT_EQ(wrong.tests[0].actual.text, "1 2");
  EXPECT_FALSE(wrong.tests[2].passed);
  // One core: x is already its prefix sum, so the group fails at its second case.
  EXPECT_EQ(wrong.tests[1].shown_case, 1U);
  EXPECT_EQ(wrong.tests[1].input.cores, 2U);

  // Right but too many moves.
  const CheckReport slow =
      check(exercise,
            "x: input 1\ni: id\nnula: const 0\nd: const 1\nl: left x\nl2: left x\n"
            "m: >= i d\nk: if m l nula\n+ x k\n");
  EXPECT_EQ(slow.points, 4U);
  EXPECT_FALSE(slow.tests[2].passed);

  const CheckReport broken = check(exercise, "+ 1 2\n");
  EXPECT_FALSE(broken.gradable);
  EXPECT_EQ(broken.points, 0U);
  ASSERT_EQ(broken.errors.size(), 1U);
  EXPECT_EQ(broken.tests[0].actual.kind, Outcome::Kind::Failure);
  EXPECT_EQ(broken.tests[0].program_errors, broken.errors);
  // Each error with what it was probably meant as, none for this one.
  EXPECT_EQ(broken.near_misses, std::vector<std::string>{""});
  const CheckReport mistyped = check(exercise, "x: inptu 1\n+ x\ncopi x\n");
  EXPECT_FALSE(mistyped.gradable);
  ASSERT_EQ(mistyped.errors.size(), 3U);
  EXPECT_EQ(mistyped.near_misses,
            (std::vector<std::string>{"nemysleli jste input?", "", "nemysleli jste copy?"}));
  EXPECT_EQ(teaching::with_question(mistyped.errors[2].report_line(), mistyped.near_misses[2]),
            "Chyba na řádku 3: instrukce s názvem „copi“ neexistuje – nemysleli jste copy?");
  EXPECT_EQ(teaching::with_question("x", mistyped.near_misses[1]), "x");

  // Row 0 exists with no input: the message says so, not the largest count
  // the program was checked against.
  const CheckReport row_zero = check(exercise, "x: input 0\n");
  EXPECT_FALSE(row_zero.gradable);
  ASSERT_EQ(row_zero.errors.size(), 1U);
  EXPECT_EQ(row_zero.errors[0].message(),
            "na řádku 1: vstup číslo 0 neexistuje, vstupy se číslují od 1");
  // Rows are 32-bit operands: a row past them is no row of any case either.
  const CheckReport row_past = check(exercise, "x: input 4294967298\n");
  EXPECT_FALSE(row_past.gradable);
  ASSERT_EQ(row_past.errors.size(), 1U);
  EXPECT_EQ(row_past.errors[0].error.kind, ParseInstructionError::Kind::NoSuchInput);
  EXPECT_EQ(row_past.errors[0].error.number, 4294967298U);
}

// A failed run keeps its errors as values: an editor places a rejection on
// the line the error holds, never on one read back from its text.
TEST(Check, FailedTestsCarryTheirErrors) {
  Exercise exercise;
  exercise.tests.push_back(
      ExerciseTest{.name = "jeden řádek",
                   .points = 1,
                   .hidden = false,
                   .cases = {{{"5 6\n", std::nullopt}, Outcome{Outcome::Kind::Line, "5 6", 0}}},
                   .random = std::nullopt});
  exercise.tests.push_back(
      ExerciseTest{.name = "špatný vstup",
                   .points = 1,
                   .hidden = false,
                   .cases = {{{"5 x\n", std::nullopt}, Outcome{Outcome::Kind::Line, "5 6", 0}}},
                   .random = std::nullopt});
  const CheckReport report = check(exercise, "# dva řádky\nx: input 1\ny: input 2\n");
  ASSERT_TRUE(report.gradable);
  ASSERT_EQ(report.tests.size(), 2U);

  const TestResult& rejected = report.tests[0];
  ASSERT_EQ(rejected.program_errors.size(), 1U);
  EXPECT_EQ(rejected.program_errors[0].kind, ParseError::Kind::AtLine);
  EXPECT_EQ(rejected.program_errors[0].line, 3U);
  EXPECT_EQ(rejected.program_errors[0].error.kind, ParseInstructionError::Kind::NoSuchInput);
  EXPECT_FALSE(rejected.input_error.has_value());
  EXPECT_EQ(rejected.actual.text, rejected.program_errors[0].report_line());

  const TestResult& bad_input = report.tests[1];
  EXPECT_TRUE(bad_input.program_errors.empty());
  ASSERT_TRUE(bad_input.input_error.has_value());
  EXPECT_EQ(bad_input.input_error->kind, InputError::Kind::InvalidNumber);
  EXPECT_EQ(bad_input.input_error->line, 1U);
  EXPECT_EQ(bad_input.actual.text, "Chyba: „x“ není platné číslo");
}

TEST(ExerciseText, WhatReportsAndThePageShow) {
  const Outcome failure{.kind = Outcome::Kind::Failure,
                        .text = "Chyba na řádku 2: neznámá instrukce\nChyba: vstup nemá řádek 3",
                        .status = 1};
  EXPECT_EQ(outcome_lines(failure), (std::vector<std::string>{"Chyba na řádku 2: neznámá instrukce",
                                                              "Chyba: vstup nemá řádek 3"}));
  EXPECT_EQ(outcome_text(failure), failure.text);
  EXPECT_EQ(outcome_text(Outcome{.kind = Outcome::Kind::Refused, .text = "práce 10 > 5"}),
            "neprovedeno, práce 10 > 5");

  const Outcome want{.text = "1 3 6"};
  EXPECT_EQ(first_difference(want, Outcome{.text = "1 3 5"}), "jádro 2: očekáváno 6, výsledek 5");
  EXPECT_EQ(first_difference(want, Outcome{.text = "1 3"}), "očekáváno 3 hodnot, výsledek má 2");
  EXPECT_EQ(first_difference(want, failure), "");

  EXPECT_EQ(input_text(TestInput{.text = "1 2\n3 4\n\n", .cores = std::nullopt}), "1 2\n3 4");
  EXPECT_EQ(input_text(TestInput{.text = "", .cores = 8}), "žádný, 8 jader");
  EXPECT_EQ(input_text(TestInput{}), "");

  CheckReport report;
  report.points = 4;
  report.max_points = 6;
  EXPECT_EQ(score_line(report), "Body: 4 z 6 b.");
  report.unseen_hidden_points = 5;
  EXPECT_EQ(score_line(report), "Body: 4 z 6 b.; skryté testy: ? z 5 b.");

  Exercise exercise;
  exercise.id = "soucet";
  exercise.version = 3;
  exercise.title = "Součet\nvšech";  // a line break would end the comment
  EXPECT_EQ(submission_header(exercise), "# Úkol „Součet všech“ (soucet, verze 3)\n");
  // With hints: how many were revealed, never more than there are.
  exercise.hints = {"a", "b", "c"};
  EXPECT_EQ(submission_header(exercise, 2),
            "# Úkol „Součet všech“ (soucet, verze 3)\n# Zobrazené nápovědy: 2 z 3\n");
  EXPECT_EQ(submission_header(exercise, 9),
            "# Úkol „Součet všech“ (soucet, verze 3)\n# Zobrazené nápovědy: 3 z 3\n");
  // The student's name, on one line whatever it holds.
  EXPECT_EQ(submission_header(exercise, 1, "  Jana\nNováková\r "),
            "# Úkol „Součet všech“ (soucet, verze 3)\n# Zobrazené nápovědy: 1 z 3\n# Odevzdává: "
            "Jana Nováková\n");
  EXPECT_EQ(submission_header(exercise, 1, " \n "),
            "# Úkol „Součet všech“ (soucet, verze 3)\n# Zobrazené nápovědy: 1 z 3\n");
}

TEST(ExerciseText, Hints) {
  EXPECT_EQ(hint_heading(2, 3), "Nápověda 2 z 3");
  const struct {
    std::size_t number, count;
    const char* expected;
  } cases[] = {{1, 0, "úkol nemá žádnou nápovědu"},
               {0, 3, "nápovědy se číslují od 1"},
               {2, 1, "úkol má jen 1 nápovědu"},
               {4, 3, "úkol má jen 3 nápovědy"},
               {6, 5, "úkol má jen 5 nápověd"}};
  for (const auto& c : cases) EXPECT_EQ(no_such_hint(c.number, c.count), c.expected);
}

TEST(Settle, NoReferenceNamesTheTest) {
  Exercise exercise = prefix_exercise();
  exercise.reference.clear();
  const auto settled = settle(exercise, 1);
  ASSERT_FALSE(settled);
  EXPECT_EQ(settled.error().message(),
            "test „dvě“ nemá očekávaný výsledek a úkol nemá referenční řešení (klíč reseni)");

  exercise = prefix_exercise();
  exercise.reference = "+ 1 2\n";
  const auto rejected = settle(exercise, 1);
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().message(),
            "referenční řešení nejde spustit:\nna řádku 1: výsledek instrukce 1 neexistuje, "
            "instrukcí je 0");
}

}  // namespace
