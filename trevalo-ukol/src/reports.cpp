#include "reports.hpp"

#include <nlohmann/json.hpp>

#include "trevalo/exercise_file.hpp"
#include "trevalo/exercise_text.hpp"
#include "trevalo/platform/untrusted_text.hpp"
#include "trevalo/teaching.hpp"
#include "trevalo/value_sources.hpp"

namespace trevalo::ukol {

std::string display_path(std::string_view path) {
  return untrusted::shown_line(path);
}

namespace {

// A word the shell takes as it is, else the word in single quotes; a path
// that starts with "-" gets "./" so it is no option.
std::string shell_word(std::string_view given) {
  const std::string word = given.starts_with("-") ? "./" + std::string(given) : std::string(given);
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789._/-+=:,") == std::string::npos;
  if (plain) return word;
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

std::string program_errors_text(const Checked& checked) {
  const CheckReport& report = *checked.report;
  if (!checked.problem.empty()) return "Chyba: " + checked.problem + "\n";
  std::string out;
  for (std::size_t k = 0; k < report.errors.size(); ++k)
    out += teaching::with_question(report.errors[k].report_line(), report.near_misses[k]) + "\n";
  return out;
}

// The details of a failed test: how to reproduce it, the input, the expected
// and the actual outcome, each line after a label.
std::string failure_details(const Checked& checked, const TestResult& test,
                            std::string_view indent) {
  std::string out;
  const auto labelled = [&](std::string_view label, const std::string& value) {
    bool first = true;
    std::size_t start = 0;
    do {
      std::size_t end = value.find('\n', start);
      if (end == std::string::npos) end = value.size();
      out += indent;
      out += first ? label : std::string_view("            ");
      out += shortened(std::string_view(value).substr(start, end - start));
      out += "\n";
      first = false;
      start = end + 1;
    } while (start < value.size());
  };
  if (test.kind == TestResult::Kind::Limits) {
    labelled("limit:      ", test.expected.text);
    labelled("program:    ", outcome_text(test.actual));
    return out;
  }
  labelled("znovu:      ",
           reproduce_command(checked.program, test.input) +
               (test.input.text.empty() ? "" : "   (vstup.in obsahuje vstup níže)"));
  if (std::string input = input_text(test.input); !input.empty()) labelled("vstup:      ", input);
  labelled("očekáváno:  ", outcome_text(test.expected));
  labelled("výsledek:   ", outcome_text(test.actual));
  if (std::string difference = first_difference(test.expected, test.actual); !difference.empty()) {
    labelled("rozdíl:     ", difference);
  }
  if (test.traced) labelled("vznik:      ", sources_text(test.traced->core, test.traced->cells));
  return out;
}

// The hint asked for, after a blank line: its heading and its Markdown.
std::string hint_text(const Checked& checked) {
  const std::vector<std::string>& hints = checked.exercise->hints;
  if (checked.hint == 0 || checked.hint > hints.size()) return {};
  std::string text = hints[checked.hint - 1];
  if (!text.ends_with('\n')) text += '\n';
  return "\n" + hint_heading(checked.hint, hints.size()) + ":\n" + text;
}

std::string write_raw_text(const Checked& checked, bool hidden_details);

// The report a person reads, on a terminal or wherever -o puts it: every
// text of the exercise and of the program (names, inputs, outcomes, the
// parser's messages quoting labels) shows its control characters as the
// platform's stand-ins, so none reaches a terminal raw.
std::string write_text(const Checked& checked, bool hidden_details) {
  return untrusted::shown(write_raw_text(checked, hidden_details));
}

std::string write_raw_text(const Checked& checked, bool hidden_details) {
  const Exercise& exercise = *checked.exercise;
  const CheckReport& report = *checked.report;
  std::string out = "Úkol „" + untrusted::shown_line(exercise.title) + "“ (" + exercise.id +
                    ", verze " + std::to_string(exercise.version) + "), program " +
                    checked.program + "\n";
  if (!checked.exercise_file.empty()) out += "Soubor úkolu: " + checked.exercise_file + "\n";
  if (checked.seed) out += "Náhodné testy ze seedu " + std::to_string(*checked.seed) + ".\n";
  if (!report.gradable) {
    out += "\nProgram nejde hodnotit:\n" + program_errors_text(checked) + "\n" +
           score_line(report) + "\n";
    return out;
  }
  out += "\n";
  // The smallest failed case first: the easiest one to reason about.
  if (std::string first = first_failure_line(report); !first.empty()) out += first + "\n\n";
  for (const TestResult& test : report.tests) {
    out += test.passed ? "  ✓ " : "  ✗ ";
    out += untrusted::shown_line(test.name) + "  " + std::to_string(test.earned) + "/" +
           points_text(test.points);
    if (test.hidden) out += "  (skrytý)";
    if (!test.passed && test.cases > 1) {
      out += "  (případ " + std::to_string(test.shown_case + 1) + " z " +
             std::to_string(test.cases) + ")";
    }
    out += "\n";
    if (!test.passed && test.hidden && !hidden_details) {
      out += "      (vstup a výsledek skrytého testu se nezveřejňují)\n";
    } else if (!test.passed) {
      out += failure_details(checked, test, "      ");
    }
  }
  out += "\nCena: " + cost_text(report.cost);
  if (exercise.has_limits()) {
    out += " (";
    for (const TestResult& test : report.tests) {
      if (test.kind == TestResult::Kind::Limits) out += "limit: " + test.expected.text;
    }
    out += ")";
  }
  out += "\n";
  for (const CostNote& note : cost_explanation(exercise, report))
    out += "  " + note_text(note) + "\n";
  out += score_line(report) + "\n";
  out += hint_text(checked);
  return out;
}

using nlohmann::ordered_json;

ordered_json outcome_json(const Outcome& outcome) {
  // Indexed by the numeric value of Outcome::Kind, so the names must keep the order of that enum.
  // A kind added there without a name here would read past the end of the array.
  static constexpr const char* kKinds[] = {"radek", "chyba", "odmitnuto"};
  ordered_json out = {{"druh", kKinds[static_cast<int>(outcome.kind)]}, {"text", outcome.text}};
  if (outcome.kind == Outcome::Kind::Failure) out["kod"] = outcome.status;
  return out;
}

std::string dump(const ordered_json& json) {
  return terminal_safe_json(json.dump(2, ' ', false, ordered_json::error_handler_t::replace)) +
         "\n";
}

std::string write_json(const Checked& checked) {
  const Exercise& exercise = *checked.exercise;
  const CheckReport& report = *checked.report;
  ordered_json tests = ordered_json::array();
  for (const TestResult& test : report.tests) {
    ordered_json entry = {
        {"nazev", test.name},    {"druh", test.kind == TestResult::Kind::Test ? "test" : "cena"},
        {"skryty", test.hidden}, {"prosel", test.passed},
        {"body", test.earned},   {"max_body", test.points}};
    if (test.kind == TestResult::Kind::Test) {
      entry["pripadu"] = test.cases;
      entry["pripad"] = test.shown_case + 1;
      ordered_json input = {{"text", test.input.text}};
      input["jadra"] = test.input.cores ? ordered_json(*test.input.cores) : ordered_json(nullptr);
      entry["vstup"] = input;
      entry["prikaz"] = reproduce_command(checked.program, test.input);
    }
    entry["ocekavano"] = outcome_json(test.expected);
    entry["vysledek"] = outcome_json(test.actual);
    tests.push_back(std::move(entry));
  }
  ordered_json errors = ordered_json::array();
  // Beside each error its near misses' question ("" for none).
  ordered_json questions = ordered_json::array();
  for (std::size_t k = 0; k < report.errors.size(); ++k) {
    errors.push_back(report.errors[k].message());
    questions.push_back(report.near_misses[k]);
  }
  if (!checked.problem.empty()) {
    errors = ordered_json::array({checked.problem});
    questions = ordered_json::array({""});
  }
  ordered_json out = {
      {"format", "trevalo-ukol-vysledek/1"},
      {"nastroj", std::string(kToolVersion)},
      {"ukol",
       {{"id", exercise.id},
        {"verze", exercise.version},
        {"nazev", exercise.title},
        {"soubor", checked.exercise_file}}},
      {"program", checked.program},
      {"hodnotitelny", report.gradable},
      {"chyby_programu", errors},
      {"nemysleli_jste", questions},
      {"cena", {{"instrukci", report.cost.instructions}, {"presunu", report.cost.moves}}},
      {"body", report.points},
      {"max_body", report.max_points},
      {"skryte_body_neznamo", report.unseen_hidden_points},
      {"seed", checked.seed ? ordered_json(*checked.seed) : ordered_json(nullptr)},
      {"testy", tests}};
  if (!checked.student.empty()) {
    out["student"] = checked.student;
    out["soubor"] = checked.entry;
  }
  if (exercise.max_instructions) out["cena"]["max_instrukci"] = *exercise.max_instructions;
  if (exercise.max_moves) out["cena"]["max_presunu"] = *exercise.max_moves;
  ordered_json notes = ordered_json::array();
  for (const CostNote& note : cost_explanation(exercise, report)) {
    ordered_json entry = {{"druh", note_kind_name(note.kind)},
                          {"od", note.lines.first},
                          {"do", note.lines.last},
                          {"text", note_text(note)}};
    entry["oddil"] =
        note.guide_section == 0 ? ordered_json(nullptr) : ordered_json(note.guide_section);
    notes.push_back(std::move(entry));
  }
  out["cena"]["vysvetleni"] = std::move(notes);
  out["napovedy"] = exercise.hints.size();
  const std::optional<std::size_t> first = report.gradable ? report.first_failure() : std::nullopt;
  out["nejmensi_selhani"] = first ? ordered_json(*first + 1) : ordered_json(nullptr);
  if (checked.hint > 0 && checked.hint <= exercise.hints.size()) {
    out["napoveda"] = {{"cislo", checked.hint}, {"text", exercise.hints[checked.hint - 1]}};
  }
  return dump(out);
}

std::string test_output(const Checked& checked, const TestResult& test) {
  if (test.passed)
    return test.kind == TestResult::Kind::Limits ? "Cena: " + outcome_text(test.actual) : "";
  return failure_details(checked, test, "");
}

std::string write_gradescope(const Checked& checked) {
  const CheckReport& report = *checked.report;
  ordered_json tests = ordered_json::array();
  std::uint32_t hidden_points = 0;
  std::size_t number = 0;
  for (const TestResult& test : report.tests) {
    if (test.hidden) hidden_points += test.points;
    ordered_json entry = {{"name", test.name},
                          {"number", std::to_string(++number)},
                          {"score", test.earned},
                          {"max_score", test.points},
                          {"status", test.passed ? "passed" : "failed"},
                          {"output", report.gradable ? test_output(checked, test) : ""},
                          {"visibility", test.hidden ? "after_due_date" : "visible"}};
    tests.push_back(std::move(entry));
  }
  std::string output =
      report.gradable ? "" : "Program nejde hodnotit:\n" + program_errors_text(checked) + "\n";
  // A program that cannot run has no cost.
  if (report.gradable) output += "Cena programu: " + cost_text(report.cost) + ".\n";
  if (hidden_points > 0) {
    output += "Skryté testy (" + points_text(hidden_points) +
              ") uvidíte až po termínu; do té doby celkový počet bodů zahrnuje i je, ale jejich "
              "výsledky ne.\n";
  }
  ordered_json out = {
      {"score", report.points},
      {"output", output},
      {"output_format", "text"},
      {"visibility", "visible"},
      {"tests", tests},
      {"extra_data",
       {{"instrukci", report.cost.instructions},
        {"presunu", report.cost.moves},
        {"hodnotitelny", report.gradable},
        {"seed", checked.seed ? ordered_json(*checked.seed) : ordered_json(nullptr)}}}};
  return dump(out);
}

std::string html_escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string write_coderunner(const Checked& checked) {
  const CheckReport& report = *checked.report;
  ordered_json rows = ordered_json::array();
  rows.push_back(
      {"iscorrect", "Test", "Body", "Vstup", "Očekáváno", "Výsledek", "Znovu", "ishidden"});
  for (const TestResult& test : report.tests) {
    const bool limits = test.kind == TestResult::Kind::Limits;
    std::string input = limits ? "" : shortened(test.input.text);
    if (!limits && test.input.cores)
      input = "-n " + std::to_string(*test.input.cores) + "\n" + input;
    // CodeRunner documents 1 and 0 for its special columns.
    rows.push_back({test.passed ? 1 : 0, test.name,
                    std::to_string(test.earned) + "/" + std::to_string(test.points), input,
                    shortened(outcome_text(test.expected)), shortened(outcome_text(test.actual)),
                    limits ? "" : reproduce_command(checked.program, test.input),
                    test.hidden ? 1 : 0});
  }
  const double fraction = report.max_points == 0 ? (report.all_passed() ? 1.0 : 0.0)
                                                 : static_cast<double>(report.points) /
                                                       static_cast<double>(report.max_points);
  std::string prologue = "<p>" + html_escape(score_line(report)) +
                         " Cena: " + html_escape(cost_text(report.cost)) + ".</p>";
  if (!report.gradable) {
    prologue += "<p>Program nejde hodnotit:</p><pre>" + html_escape(program_errors_text(checked)) +
                "</pre>";
  }
  ordered_json out = {{"fraction", fraction},
                      {"testresults", rows},
                      {"prologuehtml", prologue},
                      {"showdifferences", true}};
  return dump(out);
}

// PrairieLearn's results.json: a program that cannot be graded is
// "gradable": false (no points, no attempt used); the score is a fraction.
// PrairieLearn shows every test to the student, so a failed hidden test says
// only that it failed.
std::string write_prairielearn(const Checked& checked) {
  const CheckReport& report = *checked.report;
  ordered_json tests = ordered_json::array();
  for (const TestResult& test : report.tests) {
    std::string output;
    if (!report.gradable)
      output = "";
    else if (!test.passed && test.hidden)
      output = "(vstup a výsledek skrytého testu se nezveřejňují)\n";
    else
      output = test_output(checked, test);
    tests.push_back({{"name", test.hidden ? test.name + " (skrytý)" : test.name},
                     {"points", test.earned},
                     {"max_points", test.points},
                     {"output", output}});
  }
  const double score = report.max_points == 0 ? (report.all_passed() ? 1.0 : 0.0)
                                              : static_cast<double>(report.points) /
                                                    static_cast<double>(report.max_points);
  std::string message = score_line(report) + " Cena programu: " + cost_text(report.cost) + ".";
  if (!report.gradable) message = "Program nejde hodnotit:\n" + program_errors_text(checked);
  ordered_json out = {{"gradable", report.gradable},
                      {"score", report.gradable ? score : 0.0},
                      {"message", message},
                      {"tests", report.gradable ? tests : ordered_json::array()}};
  return dump(out);
}

}  // namespace

// For 4 cores, main.trv and a non-empty input this gives "trevalo -n 4 main.trv vstup.in". Without
// a core count the option is left out, and without input the file name is.
std::string reproduce_command(std::string_view program, const TestInput& input) {
  std::string command = "trevalo";
  if (input.cores) command += " -n " + std::to_string(*input.cores);
  command += " " + shell_word(program);
  if (!input.text.empty()) command += " vstup.in";
  return command;
}

std::string write_report(Format format, const Checked& checked) {
  switch (format) {
    case Format::Text:
      return write_text(checked, true);
    case Format::Feedback:
      return write_text(checked, false);
    case Format::Json:
      return write_json(checked);
    case Format::Gradescope:
      return write_gradescope(checked);
    case Format::CodeRunner:
      return write_coderunner(checked);
    case Format::PrairieLearn:
      return write_prairielearn(checked);
  }
  return {};
}

std::string terminal_safe_json(std::string json) {
  // Outside strings JSON is ASCII without controls, and its serializer
  // escapes the C0 controls; DEL and the C1 controls (C2 80 to C2 9F, valid
  // UTF-8) it leaves raw, which a terminal would obey. Escaped, the data
  // stays the same.
  std::string out;
  out.reserve(json.size());
  constexpr std::string_view kHex = "0123456789abcdef";
  for (std::size_t k = 0; k < json.size(); ++k) {
    const auto byte = static_cast<unsigned char>(json[k]);
    unsigned code = 0;
    if (byte == 0x7f) {
      code = 0x7f;
    } else if (byte == 0xc2 && k + 1 < json.size() &&
               static_cast<unsigned char>(json[k + 1]) >= 0x80 &&
               static_cast<unsigned char>(json[k + 1]) <= 0x9f) {
      code = static_cast<unsigned char>(json[++k]);
    } else {
      out.push_back(json[k]);
      continue;
    }
    out += "\\u00";
    out.push_back(kHex[code >> 4]);
    out.push_back(kHex[code & 0xf]);
  }
  return out;
}

std::string csv_cell(std::string_view text) {
  // A cell is read by people (a spreadsheet, or cat on a terminal): the
  // platform's stand-ins for control characters, as on a terminal.
  std::string cell = untrusted::shown(text);
  if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@')) {
    cell.insert(cell.begin(), '\'');
  }
  // The quote added above also asks for double quotes around the cell.
  if (cell.find_first_of(",\"\r\n'") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"')
      quoted += "\"\"";
    else
      quoted.push_back(c);
  }
  quoted += "\"";
  return quoted;
}

std::string class_csv_header(const Exercise& exercise) {
  std::string out = "student,soubor";
  for (const ExerciseTest& test : exercise.tests) out += "," + csv_cell(test.name);
  if (exercise.has_limits()) out += "," + csv_cell("cena programu");
  return out + ",body,max_body,instrukci,presunu,seed,poznamka\r\n";
}

std::string class_csv_row(const ClassRow& row, std::optional<std::uint64_t> seed) {
  std::string out = csv_cell(row.student) + "," + csv_cell(row.file);
  for (const std::uint32_t points : row.points) out += "," + std::to_string(points);
  out += "," + std::to_string(row.total) + "," + std::to_string(row.max_points);
  if (row.cost)
    out += "," + std::to_string(row.cost->instructions) + "," + std::to_string(row.cost->moves);
  else
    out += ",,";
  out += "," + (seed ? std::to_string(*seed) : std::string());
  return out + "," + csv_cell(row.note) + "\r\n";
}

std::string write_class_csv(const Exercise& exercise, const std::vector<ClassRow>& rows,
                            std::optional<std::uint64_t> seed) {
  std::string out = class_csv_header(exercise);
  for (const ClassRow& row : rows) out += class_csv_row(row, seed);
  return out;
}

}  // namespace trevalo::ukol
