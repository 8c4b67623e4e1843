#include "trevalo/exercise_text.hpp"

#include "trevalo/teaching.hpp"
#include "trevalo/value_sources.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace trevalo {

std::vector<std::string> outcome_lines(const Outcome& outcome) {
  std::vector<std::string> lines;
  switch (outcome.kind) {
    case Outcome::Kind::Line:
      lines.push_back(outcome.text);
      break;
    case Outcome::Kind::Failure: {
      std::size_t start = 0;
      while (start <= outcome.text.size()) {
        std::size_t end = outcome.text.find('\n', start);
        if (end == std::string::npos) end = outcome.text.size();
        lines.emplace_back(std::string_view(outcome.text).substr(start, end - start));
        start = end + 1;
      }
      break;
    }
    case Outcome::Kind::Refused:
      lines.push_back("neprovedeno, " + outcome.text);
      break;
  }
  return lines;
}

std::string outcome_text(const Outcome& outcome) {
  std::string out;
  for (const std::string& line : outcome_lines(outcome)) {
    if (!out.empty()) out.push_back('\n');
    out += line;
  }
  return out;
}

namespace {

// The words of a result line.
std::vector<std::string_view> words_of(const std::string& line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(std::string_view(line).substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

std::optional<std::size_t> first_differing_core(const Outcome& expected, const Outcome& actual) {
  if (expected.kind != Outcome::Kind::Line || actual.kind != Outcome::Kind::Line)
    return std::nullopt;
  const std::vector<std::string_view> want = words_of(expected.text);
  const std::vector<std::string_view> got = words_of(actual.text);
  for (std::size_t core = 0; core < std::min(want.size(), got.size()); ++core) {
    if (want[core] != got[core]) return core;
  }
  return std::nullopt;
}

std::string first_difference(const Outcome& expected, const Outcome& actual) {
  if (expected.kind != Outcome::Kind::Line || actual.kind != Outcome::Kind::Line) return {};
  const std::vector<std::string_view> want = words_of(expected.text);
  const std::vector<std::string_view> got = words_of(actual.text);
  if (const auto core = first_differing_core(expected, actual)) {
    return "jádro " + std::to_string(*core) + ": očekáváno " + std::string(want[*core]) +
           ", výsledek " + std::string(got[*core]);
  }
  if (want.size() != got.size()) {
    return "očekáváno " + std::to_string(want.size()) + " hodnot, výsledek má " +
           std::to_string(got.size());
  }
  return {};
}

std::string input_text(const TestInput& input) {
  if (!input.text.empty()) {
    std::string rows = input.text;
    while (!rows.empty() && rows.back() == '\n') rows.pop_back();
    return rows;
  }
  // Without input text, a known core count is shown instead; with neither, the result is empty.
  return input.cores ? "žádný, " + std::to_string(*input.cores) + " jader" : std::string();
}

std::string points_text(std::uint32_t points) {
  return std::to_string(points) + " b.";
}

std::string score_line(const CheckReport& report) {
  std::string line =
      "Body: " + std::to_string(report.points) + " z " + points_text(report.max_points);
  if (report.unseen_hidden_points > 0) {
    line += "; skryté testy: ? z " + points_text(report.unseen_hidden_points);
  }
  return line;
}

std::string submission_header(const Exercise& exercise, std::size_t hints_revealed,
                              std::string_view student) {
  std::string title;
  for (const char c : exercise.title) title.push_back(c == '\n' || c == '\r' ? ' ' : c);
  std::string header = "# Úkol „" + title + "“ (" + exercise.id + ", verze " +
                       std::to_string(exercise.version) + ")\n";
  if (!exercise.hints.empty()) {
    header +=
        "# Zobrazené nápovědy: " + std::to_string(std::min(hints_revealed, exercise.hints.size())) +
        " z " + std::to_string(exercise.hints.size()) + "\n";
  }
  std::string name;
  for (const char c : student) {
    const auto byte = static_cast<unsigned char>(c);
    name.push_back(byte < 0x20 || byte == 0x7F ? ' ' : c);
  }
  const auto blank = [](char c) { return c == ' '; };
  while (!name.empty() && blank(name.back())) name.pop_back();
  const std::size_t start = std::min(name.find_first_not_of(' '), name.size());
  if (start < name.size()) header += "# Odevzdává: " + teaching::excerpt(name.substr(start)) + "\n";
  return header;
}

std::string hint_heading(std::size_t number, std::size_t count) {
  return "Nápověda " + std::to_string(number) + " z " + std::to_string(count);
}

std::string no_such_hint(std::size_t number, std::size_t count) {
  if (count == 0) return "úkol nemá žádnou nápovědu";
  if (number == 0) return "nápovědy se číslují od 1";
  const std::string many = count == 1 ? " nápovědu" : count < 5 ? " nápovědy" : " nápověd";
  return "úkol má jen " + std::to_string(count) + many;
}

std::string shortened(std::string_view line) {
  if (line.size() <= kShownBytes) return std::string(line);
  // Steps back while the first byte to be dropped is a UTF-8 continuation byte (10xxxxxx), so the
  // cut never splits a character. The kept part may be a few bytes shorter than the limit.
  std::size_t cut = kShownBytes;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut)) + " … (celkem " + std::to_string(line.size()) + " bajtů)";
}

std::string shown_lines(std::string_view value, std::size_t max_lines) {
  std::string out;
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < value.size()) {
    std::size_t end = value.find('\n', start);
    if (end == std::string_view::npos) end = value.size();
    if (lines < max_lines) {
      if (lines > 0) out.push_back('\n');
      out += shortened(value.substr(start, end - start));
    }
    // Counting goes on past the limit because the closing note gives the total: 5 lines with a
    // limit of 3 show three and then "celkem 5".
    ++lines;
    start = end + 1;
  }
  if (lines > max_lines) out += "\n… (celkem " + std::to_string(lines) + " řádků)";
  return out;
}

std::string test_heading(const TestResult& test) {
  std::string out = test.passed ? "✓ " : "✗ ";
  out += test.name + "  " + std::to_string(test.earned) + "/" + points_text(test.points);
  if (test.hidden) out += "  (skrytý)";
  if (!test.passed && test.cases > 1) {
    out += "  (případ " + std::to_string(test.shown_case + 1) + " z " + std::to_string(test.cases) +
           ")";
  }
  return out;
}

std::string first_failure_line(const CheckReport& report) {
  const std::optional<std::size_t> first = report.first_failure();
  if (!report.gradable || !first) return {};
  const TestResult& test = report.tests[*first];
  if (test.kind != TestResult::Kind::Test) return {};
  // With one failed single case there is nothing to choose among.
  const auto failed = std::ranges::count_if(report.tests, [](const TestResult& other) {
    return !other.passed && other.kind == TestResult::Kind::Test;
  });
  if (failed == 1 && test.cases == 1) return {};
  std::string out = "Nejmenší neúspěšný případ: „" + shortened(test.name) + "“ (";
  if (test.cases > 1)
    out +=
        "případ " + std::to_string(test.shown_case + 1) + " z " + std::to_string(test.cases) + ", ";
  return out + "jader: " + std::to_string(test.shown_size.cores) +
         ", řádků: " + std::to_string(test.shown_size.rows) + ")";
}

std::string check_summary(const Exercise& exercise, const CheckReport& report) {
  std::string out =
      "Úkol „" + shortened(exercise.title.empty() ? exercise.id : exercise.title) + "“: ";
  if (!report.gradable) {
    out += "program nejde hodnotit";
    if (!report.errors.empty()) out += " (" + shortened(report.errors.front().message()) + ")";
    return out + "; " + score_line(report);
  }
  return out + score_line(report) + "; cena: " + cost_text(report.cost);
}

std::vector<FailureDetail> failure_details(const TestResult& test) {
  std::vector<FailureDetail> out;
  if (test.kind == TestResult::Kind::Limits) {
    out.push_back({"limit:", test.expected.text});
    out.push_back({"program:", outcome_text(test.actual)});
    return out;
  }
  if (std::string input = input_text(test.input); !input.empty())
    out.push_back({"vstup:", std::move(input)});
  out.push_back({"očekáváno:", outcome_text(test.expected)});
  out.push_back({"výsledek:", outcome_text(test.actual)});
  if (std::string difference = first_difference(test.expected, test.actual); !difference.empty()) {
    out.push_back({"rozdíl:", std::move(difference)});
  }
  if (test.traced) out.push_back({"vznik:", sources_text(test.traced->core, test.traced->cells)});
  return out;
}

std::vector<CostNote> cost_explanation(const Exercise& exercise, const CheckReport& report) {
  if (!report.gradable) return {};
  std::vector<CostNote> notes = cost_notes(report.explanation);
  // Without limits what each stretch of lines costs is of no account; the
  // shapes still teach.
  if (!exercise.has_limits()) {
    std::erase_if(notes, [](const CostNote& note) {
      return note.kind == CostNote::Kind::Run || note.kind == CostNote::Kind::Rest;
    });
  }
  return notes;
}

}  // namespace trevalo
