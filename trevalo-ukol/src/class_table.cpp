#include "class_table.hpp"

#include <charconv>

namespace trevalo::ukol {

std::expected<std::vector<CsvRecord>, std::string> read_csv(std::string_view text) {
  std::vector<CsvRecord> records;
  std::size_t at = 0;
  std::size_t line = 1;
  while (at < text.size()) {
    const std::size_t start = at;
    CsvRecord record;
    std::string cell;
    bool quoted = false;
    bool record_done = false;
    while (!record_done) {
      if (at >= text.size()) {
        record.cells.push_back(std::move(cell));
        break;
      }
      const char c = text[at];
      if (c == '"' && cell.empty() && !quoted) {
        quoted = true;
        const std::size_t opened = line;
        ++at;
        // The quoted part runs to a lone quote.
        while (true) {
          if (at >= text.size())
            return std::unexpected("řádek " + std::to_string(opened) + ": neukončené uvozovky");
          if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
              cell.push_back('"');
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          if (text[at] == '\n') ++line;
          cell.push_back(text[at++]);
        }
        continue;
      }
      if (c == ',') {
        record.cells.push_back(std::move(cell));
        cell.clear();
        quoted = false;
        ++at;
      } else if (c == '\r' || c == '\n') {
        record.cells.push_back(std::move(cell));
        at += (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2U : 1U;
        ++line;
        record_done = true;
      } else if (quoted || c == '"') {
        return std::unexpected("řádek " + std::to_string(line) + ": uvozovky uprostřed buňky");
      } else {
        cell.push_back(c);
        ++at;
      }
    }
    record.raw = text.substr(start, at - start);
    records.push_back(std::move(record));
  }
  return records;
}

ClassSummary summarize(const Exercise& exercise, const std::vector<ClassRow>& rows) {
  ClassSummary summary;
  for (const ExerciseTest& test : exercise.tests) {
    summary.tests.push_back(test.name);
    summary.max_points += test.points;
  }
  if (exercise.has_limits()) {
    summary.tests.emplace_back("cena programu");
    summary.max_points += exercise.limit_points;
  }
  summary.passed.assign(summary.tests.size(), 0);
  summary.entries = rows.size();
  for (const ClassRow& row : rows) {
    if (row.student.empty()) continue;
    ++summary.students;
    if (row.cost) ++summary.graded;
    for (std::size_t k = 0; k < row.passed.size() && k < summary.passed.size(); ++k) {
      if (row.passed[k]) ++summary.passed[k];
    }
    ++summary.scores[row.total];
  }
  return summary;
}

namespace {

std::string percent(std::size_t part, std::size_t whole) {
  if (whole == 0) return "–";
  return std::to_string((part * 100 + whole / 2) / whole) + " %";
}

}  // namespace

std::string summary_text(const ClassSummary& summary) {
  std::string out = "Souhrn: odevzdání " + std::to_string(summary.entries) + ", studentů " +
                    std::to_string(summary.students) + " (hodnoceno " +
                    std::to_string(summary.graded) + ", nejde hodnotit " +
                    std::to_string(summary.students - summary.graded) + ")";
  if (summary.entries > summary.students) {
    out += ", bez bodů s poznámkou " + std::to_string(summary.entries - summary.students);
  }
  out += ".\nTesty (prošlo studentů):\n";
  for (std::size_t k = 0; k < summary.tests.size(); ++k) {
    out += "  " + display_path(summary.tests[k]) + ": " + std::to_string(summary.passed[k]) +
           " z " + std::to_string(summary.students) + " (" +
           percent(summary.passed[k], summary.students) + ")\n";
  }
  out += "Body (z " + std::to_string(summary.max_points) + "):\n";
  for (const auto& [score, count] : summary.scores) {
    out += "  " + std::to_string(score) + " b.: studentů " + std::to_string(count) + " (" +
           percent(count, summary.students) + ")\n";
  }
  return out;
}

std::string summary_csv(const ClassSummary& summary) {
  std::string out = "druh,nazev,studentu,z\r\n";
  const std::string of = "," + std::to_string(summary.students) + "\r\n";
  for (std::size_t k = 0; k < summary.tests.size(); ++k) {
    out += "test," + csv_cell(summary.tests[k]) + "," + std::to_string(summary.passed[k]) + of;
  }
  for (const auto& [score, count] : summary.scores) {
    out += "body," + std::to_string(score) + "," + std::to_string(count) + of;
  }
  return out;
}

std::expected<std::vector<ClassRow>, std::string> rows_of_table(
    const Exercise& exercise, const std::vector<CsvRecord>& records) {
  std::vector<std::uint32_t> worth;
  for (const ExerciseTest& test : exercise.tests) worth.push_back(test.points);
  if (exercise.has_limits()) worth.push_back(exercise.limit_points);
  // student, soubor, the tests, body, max_body, instrukci, presunu, seed, poznamka
  const std::size_t columns = worth.size() + 8;
  const auto number = [](const std::string& cell) -> std::optional<std::uint64_t> {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size() || cell.empty())
      return std::nullopt;
    return value;
  };
  std::vector<ClassRow> rows;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& cells = records[r].cells;
    const std::string where = "řádek " + std::to_string(r + 1) + " tabulky";
    if (cells.size() != columns) {
      return std::unexpected(where + " má " + std::to_string(cells.size()) + " buněk, ne " +
                             std::to_string(columns));
    }
    ClassRow row{.student = cells[0],
                 .file = cells[1],
                 .points = {},
                 .passed = {},
                 .total = 0,
                 .max_points = 0,
                 .cost = std::nullopt,
                 .note = cells.back()};
    for (std::size_t k = 0; k < worth.size(); ++k) {
      const auto points = number(cells[2 + k]);
      if (!points || *points > worth[k])
        return std::unexpected(where + ": neplatné body " + cells[2 + k]);
      row.points.push_back(static_cast<std::uint32_t>(*points));
      row.passed.push_back(*points == worth[k]);
    }
    const std::size_t after = 2 + worth.size();
    const auto total = number(cells[after]);
    const auto max = number(cells[after + 1]);
    if (!total || !max) return std::unexpected(where + ": neplatný součet bodů");
    row.total = static_cast<std::uint32_t>(*total);
    row.max_points = static_cast<std::uint32_t>(*max);
    if (const auto instructions = number(cells[after + 2])) {
      row.cost = Cost{.instructions = static_cast<std::size_t>(*instructions),
                      .moves = static_cast<std::size_t>(number(cells[after + 3]).value_or(0))};
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace trevalo::ukol
