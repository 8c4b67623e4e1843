#include "features/exercise.hpp"

#include <algorithm>

#include "linked_exercise.hpp"
#include "trevalo/exercise_check.hpp"
#include "trevalo/exercise_text.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

// Bounds on what one check shows: failing tests with a diagnostic each, lines
// of one value (an input may have many rows), problems of the exercise file.
constexpr std::size_t kMaxFailures = 100;
constexpr std::size_t kMaxValueLines = 8;
constexpr std::size_t kMaxProblems = 10;

constexpr std::string_view kSourcePrefix = "úkol ";

// Where a failed test belongs: on the line of the program error its shown
// case failed with; a wrong result on the last instruction's line, which
// gives the result compared; else (an input's error, the cost check) the
// first line.
std::size_t line_of(const Document& document, const TestResult& test) {
  const std::size_t last_line = std::max<std::size_t>(document.lines.line_count(), 1);
  if (!test.program_errors.empty()) {
    if (test.program_errors.front().kind != ParseError::Kind::AtLine) return 1;
    return std::clamp<std::size_t>(test.program_errors.front().line, 1, last_line);
  }
  if (test.kind == TestResult::Kind::Test && !test.input_error &&
      !document.analysis.instructions.empty()) {
    return std::clamp<std::size_t>(document.analysis.instructions.back().line, 1, last_line);
  }
  return 1;
}

std::string failure_message(const TestResult& test) {
  std::string out = shortened(test_heading(test));
  for (const FailureDetail& detail : failure_details(test)) {
    out += "\n";
    out += detail.label;
    out += " ";
    out += shown_lines(detail.value, kMaxValueLines);
  }
  return out;
}

// Requires document.exercise to be set. An exercise that did not load is named by its path, as it
// has no id.
std::string source_of(const Document& document) {
  const LinkedExercise& linked = *document.exercise;
  return std::string(kSourcePrefix) + (linked.exercise ? linked.exercise->id : linked.path);
}

}  // namespace

std::vector<CodeLens> code_lenses(const Document& document) {
  if (!document.exercise) return {};
  return {
      CodeLens{.where = {.line = 1, .span = {}}, .title = "Ověřit úkol", .command = kCheckCommand}};
}

CheckSummary check_exercise(Document& document) {
  // The old report goes first, so that each early return below leaves no failures of an earlier
  // text on show.
  document.check.reset();
  if (!document.exercise) {
    return {.text = "k programu nepatří žádný úkol: ve složce programu ani nad ní není ukol.toml",
            .passed = false};
  }
  const LinkedExercise& linked = *document.exercise;
  // A null exercise must come with at least one recorded problem, because front() needs an
  // element.
  if (!linked.exercise) {
    return {.text = "úkol nejde načíst: " + linked.problems.front(), .passed = false};
  }
  if (!document.analysed) {
    return {.text = teaching::document_too_large(document.text.size(), kMaxAnalysedBytes),
            .passed = false};
  }
  const Exercise& exercise = *linked.exercise;
  auto report = std::make_shared<CheckReport>(check(exercise, document.text));
  // The summary is taken while `report` still owns the result; the next line moves it into the
  // document.
  CheckSummary summary{.text = check_summary(exercise, *report), .passed = report->all_passed()};
  document.check = std::move(report);
  return summary;
}

std::vector<CodeAction> hint_actions(const Document& document) {
  if (!document.exercise || !document.exercise->exercise) return {};
  const std::vector<std::string>& hints = document.exercise->exercise->hints;
  if (document.hints_revealed >= hints.size()) return {};
  return {CodeAction{.title = "Ukázat nápovědu k úkolu (" +
                              hint_heading(document.hints_revealed + 1, hints.size()) + ")",
                     .fixes = {},
                     .preferred = false,
                     .edits = {},
                     .command = kHintCommand,
                     .quick_fix = false}};
}

CheckSummary reveal_hint(Document& document) {
  if (!document.exercise || !document.exercise->exercise) {
    return {.text = "k programu nepatří žádný úkol: ve složce programu ani nad ní není ukol.toml",
            .passed = false};
  }
  const std::vector<std::string>& hints = document.exercise->exercise->hints;
  if (hints.empty()) return {.text = no_such_hint(1, 0), .passed = false};
  document.hints_revealed = std::min(document.hints_revealed + 1, hints.size());
  return {.text = hint_heading(document.hints_revealed, hints.size()) + ":\n" +
                  hints[document.hints_revealed - 1],
          .passed = true};
}

namespace {

// Calls `each` with the place of every "input N" operand that gets the
// warning, and the warning's text.
template <class Each>
void each_no_input_place(const Document& document, Each each) {
  if (!document.analysed || !document.input.unknown()) return;
  const auto program = path_of_uri(document.uri);
  std::string name;
  if (program) {
    const std::string input = input_path_for(*program);
    name = input.substr(input.rfind('/') + 1);
  }
  const std::string message = teaching::input_not_found(name);
  for (const Reference& reference : document.analysis.references) {
    if (reference.target != Reference::Target::InputRow) continue;
    each(Location{document.analysis.line(reference), document.analysis.span(reference)},
         std::string_view(message));
  }
}

Diagnostic no_input_warning(Location where, std::string_view message) {
  return Diagnostic{.where = where,
                    .severity = Diagnostic::Severity::Warning,
                    .message = std::string(message),
                    .code = "no-input"};
}

}  // namespace

void add_no_input_warnings(const Document& document, DiagnosticList& out) {
  each_no_input_place(document, [&](Location where, std::string_view message) {
    if (out.full()) {
      out.left_out(where, Diagnostic::Severity::Warning);
    } else {
      out.add(no_input_warning(where, message));
    }
  });
}

std::vector<Diagnostic> no_input_warnings(const Document& document, std::size_t first,
                                          std::size_t last) {
  std::vector<Diagnostic> out;
  each_no_input_place(document, [&](Location where, std::string_view message) {
    if (first <= where.line && where.line <= last) out.push_back(no_input_warning(where, message));
  });
  return out;
}

std::vector<Diagnostic> exercise_diagnostics(const Document& document) {
  std::vector<Diagnostic> out;
  if (!document.analysed || !document.exercise) return out;
  const LinkedExercise& linked = *document.exercise;
  if (!linked.problems.empty()) {
    std::string message = "úkol nejde načíst:";
    for (std::size_t i = 0; i < std::min(linked.problems.size(), kMaxProblems); ++i) {
      message += "\n" + shortened(linked.problems[i]);
    }
    out.push_back(Diagnostic{.where = {},
                             .severity = Diagnostic::Severity::Warning,
                             .message = std::move(message),
                             .code = {},
                             .source = "trevalo: " + linked.path});
  }
  if (!document.check) return out;
  std::size_t failures = 0;
  // The smallest failed case first, then the rest in file order.
  const std::vector<TestResult>& tests = document.check->tests;
  std::vector<const TestResult*> order;
  const std::optional<std::size_t> first = document.check->first_failure();
  if (first) order.push_back(&tests[*first]);
  for (std::size_t k = 0; k < tests.size(); ++k) {
    if (k != first) order.push_back(&tests[k]);
  }
  const bool other_tests_passed = std::ranges::all_of(tests, [](const TestResult& test) {
    return test.passed || test.kind == TestResult::Kind::Limits;
  });
  for (const TestResult* failed : order) {
    const TestResult& test = *failed;
    // Only the public tests are in the file the server reads; the check of
    // the hidden flag keeps it so whatever the file says.
    if (test.passed || test.hidden || !document.check->gradable) continue;
    // The cost check fails with any failed test; those tests say why.
    if (test.kind == TestResult::Kind::Limits && !other_tests_passed) continue;
    if (++failures > kMaxFailures) continue;
    out.push_back(Diagnostic{.where = {.line = line_of(document, test), .span = {}},
                             .severity = Diagnostic::Severity::Error,
                             .message = failure_message(test),
                             .code = "test-failed",
                             .source = source_of(document)});
  }
  // Why the program costs what it does, each note on the first line it is
  // about (the rest of the lines: on the first line).
  const std::vector<CostNote> notes = linked.exercise
                                          ? cost_explanation(*linked.exercise, *document.check)
                                          : std::vector<CostNote>{};
  for (const CostNote& note : notes) {
    out.push_back(
        Diagnostic{.where = {.line = std::max<std::size_t>(note.lines.first, 1), .span = {}},
                   .severity = Diagnostic::Severity::Information,
                   .message = note_text(note),
                   .code = "cost",
                   .source = source_of(document)});
  }
  if (failures > kMaxFailures) {
    out.push_back(
        Diagnostic{.where = {},
                   .severity = Diagnostic::Severity::Error,
                   .message = "a další neúspěšné testy: " + std::to_string(failures - kMaxFailures),
                   .code = "test-failed",
                   .source = source_of(document)});
  }
  return out;
}

}  // namespace trevalo::lsp
