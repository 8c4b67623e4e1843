// Fuzz target: the exercise-file reader and freezing.
//
// Data: the text of an ukol.toml, in a folder that does not exist (so the
// files it names are never read). A fixed reference program settles it.
//
// Invariants:
// - reading, settling and freezing end without a crash and without
//   undefined behaviour (the toml++ parser behind the reader's guard too);
// - every message is valid UTF-8;
// - a file that reads is frozen (or refused as too large when frozen), and
//   the frozen text reads back to the same exercise: the same fields and
//   tests, every [[test]] with the reference's outcome, every seeded group
//   with the cases its seed draws and their outcomes, live groups live.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "trevalo/exercise_check.hpp"
#include "trevalo/exercise_file.hpp"
#include "trevalo/unicode.hpp"

namespace {

using trevalo::Exercise;
using trevalo::ExerciseTest;
using trevalo::TestCase;
using trevalo::fuzz::check;

constexpr std::string_view kPath = "/nonexistent-trevalo-fuzz/ukol.toml";
// Two rows read, one move: valid on any input with two rows.
constexpr std::string_view kReference = "a: input 1\nb: input 2\nc: + a b\nleft c\n";
// Small enough that a case of many cores stays quick.
constexpr std::uint64_t kWorkCap = 1'000'000;

void check_messages(const std::vector<trevalo::ukol::FileError>& errors) {
  check(!errors.empty(), "a failed reading says why");
  for (const auto& error : errors) {
    check(trevalo::unicode::is_valid_utf8(error.text()), "every message is valid UTF-8");
  }
}

// The cases of a test as a check sees them.
std::vector<TestCase> cases_of(const Exercise& exercise, const ExerciseTest& test) {
  std::vector<TestCase> cases;
  trevalo::for_each_case(exercise, test, [&](const TestCase& test_case) {
    cases.push_back(test_case);
    return true;
  });
  return cases;
}

bool same_case(const TestCase& a, const TestCase& b) {
  return a.input == b.input && a.expected == b.expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = trevalo::fuzz::as_text(data, size);
  auto read = trevalo::ukol::read_exercise(text, kPath, false);
  if (!read) {
    check_messages(read.error());
    return 0;
  }
  const Exercise written = *read;  // as the file has it, before settling
  Exercise settled = std::move(*read);
  settled.reference = std::string(kReference);
  settled.work_cap = std::min(settled.work_cap, kWorkCap);
  // What freezing writes anew: every outcome the reference's.
  for (ExerciseTest& test : settled.tests) {
    if (test.random) test.cases.clear();
    for (TestCase& test_case : test.cases) test_case.expected.reset();
  }
  auto ok = trevalo::settle(settled, 0);
  check(ok.has_value(), "a reference that parses settles every exercise");

  trevalo::ukol::FreezeData freeze{
      .exercise = &settled, .tests = {}, .hidden_points = settled.unseen_hidden_points};
  for (const ExerciseTest& test : settled.tests) freeze.tests.push_back(&test);
  auto frozen = trevalo::ukol::freeze_text(text, kPath, freeze);
  if (!frozen) {
    check_messages(frozen.error());
    check(frozen.error().size() == 1 && frozen.error()[0].line == 0,
          "freezing a file that reads fails only on its size");
    return 0;
  }
  auto again = trevalo::ukol::read_exercise(*frozen, kPath, false);
  if (!again) {
    check_messages(again.error());
    check(false, "a frozen file reads back");
  }
  const Exercise& back = *again;
  check(back.id == written.id && back.version == written.version && back.title == written.title &&
            back.task == written.task && back.max_instructions == written.max_instructions &&
            back.max_moves == written.max_moves && back.limit_points == written.limit_points &&
            back.work_cap == written.work_cap &&
            back.unseen_hidden_points == written.unseen_hidden_points,
        "the exercise's fields survive freezing");
  check(back.tests.size() == written.tests.size(), "every test survives freezing");
  for (std::size_t k = 0; k < back.tests.size(); ++k) {
    const ExerciseTest& before = written.tests[k];
    const ExerciseTest& after = back.tests[k];
    check(
        after.name == before.name && after.points == before.points && after.hidden == before.hidden,
        "a test keeps its name and points");
    check(after.random.has_value() == before.random.has_value(), "a test keeps its kind");
    if (before.random) {
      const auto& a = *before.random;
      const auto& b = *after.random;
      check(a.count == b.count && a.seed == b.seed && a.rows == b.rows && a.low == b.low &&
                a.high == b.high && a.cores == b.cores,
            "a group keeps its spec");
      if (!a.seed) {
        check(after.cases.empty(), "a live group stays live");
        continue;
      }
    }
    // Frozen re-read with the work cap used when settling, so outcomes compare.
    Exercise reread = back;
    reread.work_cap = settled.work_cap;
    const std::vector<TestCase> want = cases_of(settled, settled.tests[k]);
    const std::vector<TestCase> got = cases_of(reread, reread.tests[k]);
    check(want.size() == got.size(), "the same number of cases");
    for (std::size_t c = 0; c < want.size(); ++c)
      check(same_case(want[c], got[c]), "the same case and outcome");
  }
  return 0;
}
