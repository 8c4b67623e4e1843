// The check of an exercise for the page. The page hands over a public bundle
// (the JSON that `trevalo-ukol balicek` writes), read here by the same code
// that wrote it; the library's checker runs the program on its tests, and the
// answer is the check as JSON, with every text the page shows
// (outcomes, differences, the cost, the score line) written here by the
// library's own words.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json_writer.hpp"
#include "trevalo/exercise.hpp"
#include "trevalo/exercise_bundle.hpp"
#include "trevalo/exercise_check.hpp"
#include "trevalo/exercise_text.hpp"
#include "trevalo/teaching.hpp"
#include "trevalo/value_sources.hpp"

namespace {

using trevalo::Outcome;
using trevalo::TestResult;

class Json : public trevalo::web::JsonWriter<Json> {};

std::string_view view(const char* data, std::size_t size) {
  return size == 0 ? std::string_view() : std::string_view(data, size);
}

trevalo::Exercise exercise;
std::size_t hints_revealed = 0;
std::string student;
std::string answer;

// "ok", "fail" (another line or status) or "error" (the program failed or was
// refused where a line was expected).
std::string_view mark(const TestResult& test) {
  if (test.passed) return "ok";
  if (test.kind == TestResult::Kind::Test && test.expected.kind == Outcome::Kind::Line &&
      test.actual.kind != Outcome::Kind::Line) {
    return "error";
  }
  return "fail";
}

void write_test(Json& json, const TestResult& test) {
  json.raw("{").key("name").string(test.name);
  json.raw(",").key("limits").boolean(test.kind == TestResult::Kind::Limits);
  json.raw(",").key("points").number(test.points).raw(",").key("earned").number(test.earned);
  json.raw(",").key("points_text").string(trevalo::points_text(test.points));
  json.raw(",").key("mark").string(mark(test));
  json.raw(",").key("cases").number(test.cases).raw(",").key("shown_case").number(test.shown_case);
  json.raw(",").key("input").string(test.input.text);
  json.raw(",").key("input_text").string(trevalo::input_text(test.input));
  json.raw(",").key("cores");
  if (test.input.cores)
    json.number(*test.input.cores);
  else
    json.raw("null");
  json.raw(",").key("expected").string(trevalo::outcome_text(test.expected));
  json.raw(",").key("actual").string(trevalo::outcome_text(test.actual));
  json.raw(",").key("difference").string(trevalo::first_difference(test.expected, test.actual));
  json.raw(",").key("sources").string(
      test.traced ? trevalo::sources_text(test.traced->core, test.traced->cells) : std::string());
  json.raw("}");
}

std::string check_json(std::string_view program) {
  const trevalo::CheckReport report = trevalo::check(exercise, program);
  Json json;
  json.raw("{").key("gradable").boolean(report.gradable).raw(",").key("errors").raw("[");
  // Each error with its near misses' question, as every front end lists them.
  for (std::size_t k = 0; k < report.errors.size(); ++k) {
    if (k > 0) json.raw(",");
    json.string(
        trevalo::teaching::with_question(report.errors[k].report_line(), report.near_misses[k]));
  }
  json.raw("],").key("tests").raw("[");
  for (std::size_t k = 0; k < report.tests.size(); ++k) {
    if (k > 0) json.raw(",");
    write_test(json, report.tests[k]);
  }
  json.raw("],").key("cost").string("Cena: " + trevalo::cost_text(report.cost));
  // Only a cost past a limit is marked: a cheap program whose tests fail
  // earns nothing for its cost, and its test row says why.
  json.raw(",")
      .key("over_limits")
      .boolean(report.gradable && exercise.has_limits() && !exercise.within_limits(report.cost));
  json.raw(",").key("limit").raw("null");
  for (const TestResult& test : report.tests) {
    if (test.kind == TestResult::Kind::Limits)
      json.raw(",").key("limit").string("limit: " + test.expected.text);
  }
  // Why it costs that much: each note's lines, its text, and the guide's
  // section it names (the words and the anchor to link).
  json.raw(",").key("explanation").raw("[");
  const std::vector<trevalo::CostNote> notes = trevalo::cost_explanation(exercise, report);
  for (std::size_t k = 0; k < notes.size(); ++k) {
    const trevalo::CostNote& note = notes[k];
    if (k > 0) json.raw(",");
    json.raw("{").key("kind").string(trevalo::note_kind_name(note.kind));
    json.raw(",")
        .key("first")
        .number(note.lines.first)
        .raw(",")
        .key("last")
        .number(note.lines.last);
    json.raw(",").key("text").string(note.text);
    const trevalo::teaching::GuideSection* section =
        trevalo::teaching::guide_section(note.guide_section);
    json.raw(",").key("see").string(section ? trevalo::teaching::see_section(note.guide_section)
                                            : "");
    json.raw(",").key("anchor").string(section ? section->anchor : "");
    json.raw("}");
  }
  json.raw("]");
  // The failed test to show first: the smallest failed case.
  const std::optional<std::size_t> first = report.gradable ? report.first_failure() : std::nullopt;
  json.raw(",").key("first_failure");
  if (first)
    json.number(*first);
  else
    json.raw("null");
  // Its heading: the line of the smallest case, or with nothing to choose
  // among the test's own heading.
  std::string heading = trevalo::first_failure_line(report);
  if (heading.empty() && first) heading = trevalo::test_heading(report.tests[*first]);
  json.raw(",").key("first_failure_line").string(heading);
  json.raw(",").key("score").string(trevalo::score_line(report));
  json.raw(",").key("header").string(trevalo::submission_header(exercise, hints_revealed, student));
  json.raw(",").key("hint_headings").raw("[");
  for (std::size_t k = 0; k < exercise.hints.size(); ++k) {
    if (k > 0) json.raw(",");
    json.string(trevalo::hint_heading(k + 1, exercise.hints.size()));
  }
  json.raw("]");
  json.raw(",").key("all_passed").boolean(report.all_passed()).raw("}");
  return json.take();
}

}  // namespace

extern "C" {

// The exercise of the bundle `json`, `revealed` the number of its hints the
// student has seen (for the submission's header). Returns the address of an
// empty text when it reads, else of the Czech reason why not;
// trevalo_check_size gives its length.
__attribute__((export_name("trevalo_exercise_bundle"))) const char* trevalo_exercise_bundle(
    const char* json, std::size_t size, std::uint32_t revealed) {
  hints_revealed = revealed;
  auto read = trevalo::ukol::read_bundle(view(json, size));
  answer.clear();
  if (read)
    exercise = std::move(*read);
  else
    answer = read.error().message();
  return answer.data();
}

// The name the student gave for the submission's header (empty: none).
__attribute__((export_name("trevalo_exercise_student"))) void trevalo_exercise_student(
    const char* name, std::size_t size) {
  student = std::string(view(name, size));
}

// Checks `program` against the exercise; returns the address of the JSON
// text, whose length trevalo_check_size gives.
__attribute__((export_name("trevalo_check"))) const char* trevalo_check(const char* program,
                                                                        std::size_t size) {
  answer = check_json(view(program, size));
  return answer.data();
}

__attribute__((export_name("trevalo_check_size"))) std::size_t trevalo_check_size() {
  return answer.size();
}

}  // extern "C"
