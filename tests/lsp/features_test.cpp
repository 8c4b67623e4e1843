// The server's features called in process, without the protocol: hover,
// definition and the exercise check over a document built as the server
// builds one. The protocol tests cover the same features at the edge.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "document.hpp"
#include "features/exercise.hpp"
#include "features/features.hpp"
#include "linked_exercise.hpp"
#include "trevalo/exercise_check.hpp"
#include "trevalo/input.hpp"
#include "trevalo/instruction_help.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

// A document of `text` with the input `rows` (or none), analysed.
Document open_document(std::string text, std::string_view rows = {}) {
  Document document;
  document.uri = "file:///ukoly/p.trv";
  document.set_text(std::move(text));
  if (!rows.empty()) {
    auto parsed = parse_input(rows, std::nullopt);
    EXPECT_TRUE(parsed.has_value());
    if (parsed) document.input.rows = std::make_shared<const InputRows>(std::move(*parsed));
  }
  document.analysis = analyze(document.text, document.input.row_bound());
  return document;
}

const std::string kProgram = "čísla: input 1\ndvojnásobek: + čísla čísla\n";

TEST(Features, HoverOnANameAndOnAReference) {
  Document document = open_document(kProgram, "1 2 3\n");
  const auto on_name =
      hover(document, {.line = 2, .byte = std::string_view("dvojnásobek: ").size()});
  ASSERT_TRUE(on_name.has_value());
  const InstructionHelp* help = instruction_help("+");
  ASSERT_NE(help, nullptr);
  EXPECT_NE(on_name->markdown.find(std::string(help->syntax)), std::string::npos)
      << on_name->markdown;
  EXPECT_EQ(on_name->where.line, 2U);

  const std::size_t reference = std::string_view("dvojnásobek: + č").size();
  const auto on_reference = hover(document, {.line = 2, .byte = reference});
  ASSERT_TRUE(on_reference.has_value());
  EXPECT_NE(on_reference->markdown.find("Výsledek instrukce 1 na řádku 1"), std::string::npos)
      << on_reference->markdown;
  EXPECT_FALSE(hover(open_document("# jen komentář\n"), {.line = 1, .byte = 3}).has_value());
}

TEST(Features, DefinitionOfALabel) {
  const Document document = open_document(kProgram, "1 2 3\n");
  const auto found = definition(
      document, {.line = 2, .byte = std::string_view("dvojnásobek: + čísla ").size() + 1});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->line, 1U);
  EXPECT_EQ(found->span.begin, 0U);
  EXPECT_EQ(found->span.end, std::string_view("čísla").size());
  EXPECT_FALSE(
      definition(document, {.line = 1, .byte = std::string_view("čísla: ").size()}).has_value());
}

std::shared_ptr<const LinkedExercise> linked(Exercise exercise) {
  return std::make_shared<const LinkedExercise>(
      LinkedExercise{.path = "/ukoly/ukol.toml",
                     .exercise = std::make_shared<const Exercise>(std::move(exercise)),
                     .problems = {},
                     .input = {}});
}

Exercise one_row_exercise() {
  Exercise exercise;
  exercise.id = "jeden";
  exercise.title = "Jeden řádek";
  exercise.tests.push_back(
      ExerciseTest{.name = "jeden řádek",
                   .points = 1,
                   .hidden = false,
                   .cases = {{{"5 6\n", std::nullopt}, Outcome{Outcome::Kind::Line, "10 12", 0}}},
                   .random = std::nullopt});
  return exercise;
}

std::vector<Diagnostic> failed_tests(const Document& document) {
  std::vector<Diagnostic> out;
  for (Diagnostic& d : exercise_diagnostics(document)) {
    if (d.code == "test-failed") out.push_back(std::move(d));
  }
  return out;
}

TEST(Features, ExerciseCheckPlacesARejectionOnItsLine) {
  Document document = open_document("x: input 1\n# druhý řádek vstupu\ny: input 2\n+ x y\n");
  document.exercise = linked(one_row_exercise());
  const CheckSummary summary = check_exercise(document);
  EXPECT_FALSE(summary.passed);
  EXPECT_EQ(summary.text, "Úkol „Jeden řádek“: Body: 0 z 1 b.; cena: instrukcí: 3, přesunů: 0");
  const auto failed = failed_tests(document);
  ASSERT_EQ(failed.size(), 1U);
  EXPECT_EQ(failed[0].where.line, 3U);
  EXPECT_NE(
      failed[0].message.find("výsledek: Chyba na řádku 3: vstup číslo 2 neexistuje, vstupů je 1"),
      std::string::npos)
      << failed[0].message;

  Document right = open_document("x: input 1\n+ x x\n");
  right.exercise = linked(one_row_exercise());
  EXPECT_TRUE(check_exercise(right).passed);
  EXPECT_TRUE(failed_tests(right).empty());
}

// The line comes from the error's field: a message worded otherwise (or
// naming another line) does not move the diagnostic.
TEST(Features, ARejectionsLineIsTheErrorsNotItsText) {
  Document document = open_document("a: const 1\nb: const 2\nc: const 3\n");
  document.exercise = linked(one_row_exercise());
  auto report = std::make_shared<CheckReport>();
  TestResult test{.name = "přeformulováno", .points = 1, .passed = false};
  test.actual = {.kind = Outcome::Kind::Failure, .text = "na řádku 1: jinými slovy", .status = 1};
  test.program_errors.push_back(ParseError{
      .kind = ParseError::Kind::AtLine,
      .line = 2,
      .error = {.kind = ParseInstructionError::Kind::NoSuchInput, .count = 1, .number = 2}});
  report->tests.push_back(test);
  TestResult wrong_input = test;
  wrong_input.actual.text = "Chyba na řádku 3: vstup";
  wrong_input.program_errors.clear();
  wrong_input.input_error =
      InputError{.kind = InputError::Kind::InvalidNumber, .value = "x", .line = 3};
  report->tests.push_back(wrong_input);
  document.check = report;
  const auto failed = failed_tests(document);
  ASSERT_EQ(failed.size(), 2U);
  EXPECT_EQ(failed[0].where.line, 2U);
  // An input's error is no place in the program: the first line.
  EXPECT_EQ(failed[1].where.line, 1U);
}

std::string shown(const Diagnostic& d) {
  return std::to_string(d.where.line) + ":" + std::to_string(d.where.span.begin) + "-" +
         std::to_string(d.where.span.end) + " " + std::to_string(static_cast<int>(d.severity)) +
         " " + std::string(d.code) + " " + d.message;
}

std::vector<std::string> shown(const std::vector<Diagnostic>& list) {
  std::vector<std::string> out;
  for (const Diagnostic& d : list) out.push_back(shown(d));
  return out;
}

std::vector<std::string> shown(const std::vector<CodeAction>& actions) {
  std::vector<std::string> out;
  for (const CodeAction& action : actions) {
    std::string text = action.title + " | " + shown(action.fixes) + " | " +
                       std::string(action.command) + (action.preferred ? " *" : "");
    for (const TextEdit& edit : action.edits) {
      text += " | " + std::to_string(edit.where.line) + ":" +
              std::to_string(edit.where.span.begin) + "-" + std::to_string(edit.where.span.end) +
              " " + edit.new_text;
    }
    out.push_back(std::move(text));
  }
  return out;
}

// A document of more errors than are shown, analysed as the server does
// (the errors past the first one left out only counted): its diagnostics,
// its quick fixes on lines past them and the input file it creates are those
// of the analysis that keeps every error.
TEST(Features, ErrorsPastTheShownOnesAreCountedAndFixedAsAllWere) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "sortt 1\ncopy dole\ninput 5\ncopy 99999\n";
  text += "input 7\n1: copy dole\ndole: const 1\n";
  for (const bool with_input_fault : {false, true}) {
    SCOPED_TRACE(with_input_fault ? "with a faulty input" : "without");
    Document all = open_document(text, "1 2\n");
    if (with_input_fault) all.input.problem = "vadný vstup";
    all.analysis = analyze(all.text, all.input.row_bound());
    Document shown_only = open_document(text, "1 2\n");
    shown_only.input.problem = all.input.problem;
    shown_only.analysis = teaching::analyze_shown(shown_only.text, shown_only.input.row_bound());
    ASSERT_LT(shown_only.analysis.errors.size(), all.analysis.errors.size());
    EXPECT_EQ(shown(diagnostics(shown_only)), shown(diagnostics(all)));
    const std::size_t last = all.analysis.line_starts.size();
    for (const auto& [first, end] : {std::pair<std::size_t, std::size_t>{1, 3},
                                     {1'001, 1'002},
                                     {1'500, 1'503},
                                     {last - 4, last},
                                     {1, last}}) {
      SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(end));
      const auto actions = code_actions(all, {.line = first, .byte = 0}, {.line = end, .byte = 0});
      EXPECT_FALSE(actions.empty());
      EXPECT_EQ(
          shown(code_actions(shown_only, {.line = first, .byte = 0}, {.line = end, .byte = 0})),
          shown(actions));
    }
    const auto created = input_file_to_create(shown_only);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->text, input_file_to_create(all)->text);
    EXPECT_EQ(created->text, "0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n");
  }
}

}  // namespace
}  // namespace trevalo::lsp
