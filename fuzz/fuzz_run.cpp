// Fuzz target: a whole run in process, from the two texts to the three outputs.
//
// Data: byte 0 chooses the core count given with -n: 0 to 64 as it stands,
// 65 to 191 none (the input decides), 192 to 255 a wide machine of 4032 to
// 4158 cores (so that sorting takes its path for many cores); byte 1 holds the
// flags (bit 0 resolve, bit 1 comments); the rest is the input text, a NUL
// byte and the program text (no NUL: no input, all of it is the program).
// Both texts must be valid UTF-8. To keep executions fast, inputs of more than
// 64 columns are skipped, wide machines run at most 256 instructions, and the
// reports are checked for up to 64 cores only.
//
// Invariants:
// - every result has `cores` values, one result per instruction, and each
//   equals the result of a plain reference machine (vectors of values, the
//   core order as a list, std::stable_sort, wrapping arithmetic on uint64_t);
// - a machine that lets go of values after their last reader makes the same
//   results, and its result arrays in use peak where the lifetimes say;
// - the plain output is the last result's values separated by single spaces;
// - the table has as many text lines as its rows need plus the frame lines,
//   all of one display width whatever the texts hold, with styles and without;
// - the CSV report reads back, with a strict reader, to exactly the expected
//   fields (header, inputs, results with the rendered texts), each quoted
//   exactly when it has to be.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "csv.hpp"
#include "fuzz_support.hpp"
#include "table.hpp"
#include "trevalo/driver/run.hpp"
#include "trevalo/input.hpp"
#include "trevalo/lifetime.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/parse.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/style.hpp"
#include "trevalo/platform/text.hpp"
#include "trevalo/platform/width.hpp"

namespace {

using trevalo::fuzz::check;
using Values = std::vector<std::int64_t>;

constexpr std::size_t kMaxColumns = 64;
constexpr std::size_t kWideFirstByte = 192;
constexpr std::size_t kWideCores = 4032;
constexpr std::size_t kMaxWideInstructions = 256;

std::int64_t reference_scalar(trevalo::BinaryOp op, std::int64_t x, std::int64_t y) {
  using trevalo::BinaryOp;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const auto ux = static_cast<std::uint64_t>(x);
  const auto uy = static_cast<std::uint64_t>(y);
  switch (op) {
    case BinaryOp::Add:
      return static_cast<std::int64_t>(ux + uy);
    case BinaryOp::Sub:
      return static_cast<std::int64_t>(ux - uy);
    case BinaryOp::Mul:
      return static_cast<std::int64_t>(ux * uy);
    case BinaryOp::Div:
      if (y == 0) return 0;
      if (x == kMin && y == -1) return kMin;
      return x / y;
    case BinaryOp::Rem:
      if (y == 0 || y == -1) return 0;
      return x % y;
    case BinaryOp::Or:
      return x | y;
    case BinaryOp::And:
      return x & y;
    case BinaryOp::Xor:
      return x ^ y;
    case BinaryOp::Eq:
      return x == y ? 1 : 0;
    case BinaryOp::Ne:
      return x != y ? 1 : 0;
    case BinaryOp::Lt:
      return x < y ? 1 : 0;
    case BinaryOp::Gt:
      return x > y ? 1 : 0;
    case BinaryOp::Le:
      return x <= y ? 1 : 0;
    case BinaryOp::Ge:
      return x >= y ? 1 : 0;
  }
  check(false, "unknown operator");
  return 0;
}

// The machine written the plain way, as the reference for trevalo::Machine.
class ReferenceMachine {
 public:
  ReferenceMachine(std::size_t cores, std::vector<Values> inputs)
      : cores_(cores), inputs_(std::move(inputs)), order_(cores) {
    std::iota(order_.begin(), order_.end(), std::size_t{0});
  }

  const Values& exec(const trevalo::Instruction& instruction) {
    results_.push_back(
        std::visit([this](const auto& operands) { return compute(operands); }, instruction));
    return results_.back();
  }

 private:
  Values compute(const trevalo::Const& c) const { return Values(cores_, c.value()); }
  Values compute(const trevalo::Id&) const {
    Values values(cores_);
    for (std::size_t i = 0; i < cores_; ++i) values[i] = static_cast<std::int64_t>(i);
    return values;
  }
  Values compute(const trevalo::Input& input) const { return inputs_.at(input.row); }
  Values compute(const trevalo::Copy& copy) const { return results_.at(copy.source); }
  Values compute(const trevalo::Operator& op) const {
    const Values& x = results_.at(op.left);
    const Values& y = results_.at(op.right);
    Values values(cores_);
    for (std::size_t i = 0; i < cores_; ++i) values[i] = reference_scalar(op.op, x[i], y[i]);
    return values;
  }
  Values compute(const trevalo::If& select) const {
    const Values& condition = results_.at(select.first);
    const Values& then_values = results_.at(select.second);
    const Values& else_values = results_.at(select.third);
    Values values(cores_);
    for (std::size_t i = 0; i < cores_; ++i)
      values[i] = condition[i] != 0 ? then_values[i] : else_values[i];
    return values;
  }
  Values compute(const trevalo::Rotate& rotate) const {
    const Values& v = results_.at(rotate.source);
    Values values(cores_);
    const std::size_t n = cores_;
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t from = rotate.side == trevalo::Side::Left ? (j + n - 1) % n : (j + 1) % n;
      values[order_[j]] = v[order_[from]];
    }
    return values;
  }
  Values compute(const trevalo::Sort& sort) {
    const Values& key = results_.at(sort.source);
    std::stable_sort(order_.begin(), order_.end(),
                     [&key](std::size_t a, std::size_t b) { return key[a] < key[b]; });
    return key;
  }

  std::size_t cores_;
  std::vector<Values> inputs_;
  std::vector<Values> results_;
  std::vector<std::size_t> order_;
};

Values values_of(const trevalo::Vector& vector) {
  Values values;
  for (std::int64_t value : vector) values.push_back(value);
  return values;
}

std::string decimal(std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

std::size_t count_lines(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

void check_plain(const trevalo::Machine& machine) {
  trevalo::io::StringSink sink;
  check(trevalo::write_plain(sink, machine.output()).has_value(), "the plain output is written");
  std::string expected;
  for (std::int64_t value : machine.output()) {
    if (!expected.empty()) expected += ' ';
    expected += decimal(value);
  }
  expected += '\n';
  check(sink.data == expected, "the plain output is the last result");
}

void check_table(const trevalo::Machine& machine, const std::vector<std::string>& texts) {
  const std::string table = trevalo::render_table(machine, texts);
  check(trevalo::text::is_valid_utf8(table), "the table is UTF-8");
  const auto lines = trevalo::fuzz::split_lines(table);
  std::size_t result_lines = 0;
  for (const std::string& text : texts) result_lines += count_lines(text);
  const std::size_t separators = texts.size() == 1 ? 1 : 2;
  check(lines.size() == 2 + 1 + machine.inputs().size() + separators + result_lines,
        "the table has one line per row line and the frame lines");
  // Control characters in the texts are shown by one-column stand-ins, so
  // every text line is as wide as the frame, whatever the texts hold.
  const std::size_t width = trevalo::display_width(lines.front());
  for (std::string_view line : lines)
    check(trevalo::display_width(line) == width, "the table is rectangular");

  // Through a stream that keeps styles: the rendered table and a line feed.
  {
    trevalo::io::StringSink styled;
    {
      trevalo::style::StyledStream stream(styled, true);
      check(trevalo::write_table(stream, machine, texts).has_value(), "the table is written");
    }
    check(styled.data == table + "\n", "a styled stream writes the table unchanged");
  }

  // Through a stream that drops styles: nothing but the styles goes away.
  trevalo::io::StringSink sink;
  {
    trevalo::style::StyledStream stream(sink, false);
    check(trevalo::write_table(stream, machine, texts).has_value(), "the table is written");
  }
  check(sink.data.find('\x1b') == std::string::npos, "no escape bytes without styles");
  check(count_lines(sink.data) == lines.size() + 1, "the written table ends with a line feed");
  // Stripped texts are measured as written, so the plain table is rectangular too.
  const auto plain_lines = trevalo::fuzz::split_lines(sink.data);
  const std::size_t plain_width = trevalo::display_width(plain_lines.front());
  for (std::string_view line : plain_lines) {
    check(line.empty() || trevalo::display_width(line) == plain_width,
          "the plain table is rectangular");
  }
}

// A strict reader of the report's CSV: every record ends with a line feed, a
// field is quoted exactly when it holds a comma, a quotation mark, a carriage
// return or a line feed.
std::optional<std::vector<std::vector<std::string>>> read_csv(std::string_view csv) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::size_t pos = 0;
  while (pos < csv.size()) {
    std::string field;
    if (csv[pos] == '"') {
      ++pos;
      for (;;) {
        if (pos >= csv.size()) return std::nullopt;
        if (csv[pos] == '"') {
          if (pos + 1 < csv.size() && csv[pos + 1] == '"') {
            field += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        field += csv[pos++];
      }
      if (field.find_first_of(",\"\r\n") == std::string::npos) return std::nullopt;
    } else {
      while (pos < csv.size() && csv[pos] != ',' && csv[pos] != '\n') {
        if (csv[pos] == '"' || csv[pos] == '\r') return std::nullopt;
        field += csv[pos++];
      }
    }
    record.push_back(std::move(field));
    if (pos >= csv.size()) return std::nullopt;  // the last record lacks its line feed
    if (csv[pos] == '\n') {
      records.push_back(std::move(record));
      record.clear();
    } else if (csv[pos] != ',') {
      return std::nullopt;
    }
    ++pos;
  }
  return records;
}

void check_csv(const trevalo::Machine& machine, const std::vector<std::string>& texts) {
  trevalo::io::StringSink sink;
  check(trevalo::write_csv(sink, machine, texts).has_value(), "the CSV report is written");
  std::vector<std::vector<std::string>> expected;
  std::vector<std::string> header{"number", "instruction"};
  for (std::size_t j = 0; j < machine.cores(); ++j) header.push_back(std::to_string(j));
  expected.push_back(std::move(header));
  for (std::size_t i = 0; i < machine.inputs().size(); ++i) {
    std::vector<std::string> record{"", "input " + std::to_string(i + 1)};
    for (std::int64_t value : machine.inputs()[i]) record.push_back(decimal(value));
    expected.push_back(std::move(record));
  }
  for (std::size_t k = 0; k < texts.size(); ++k) {
    std::vector<std::string> record{std::to_string(k + 1), texts[k]};
    for (std::int64_t value : machine.results()[k]) record.push_back(decimal(value));
    expected.push_back(std::move(record));
  }
  const auto records = read_csv(sink.data);
  check(records.has_value(), "the CSV report is well-formed");
  check(*records == expected, "the CSV report holds the inputs and the results");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return -1;
  std::optional<std::size_t> cores;
  if (data[0] <= kMaxColumns) {
    cores = data[0];
  } else if (data[0] >= kWideFirstByte) {
    cores = kWideCores + 2 * (data[0] - kWideFirstByte);
  }
  const bool resolve = (data[1] & 1) != 0;
  const bool comments = (data[1] & 2) != 0;
  std::string_view input_text;
  std::string_view program_text = trevalo::fuzz::as_text(data + 2, size - 2);
  if (const std::size_t nul = program_text.find('\0'); nul != std::string_view::npos) {
    input_text = program_text.substr(0, nul);
    program_text.remove_prefix(nul + 1);
  }
  if (!trevalo::text::is_valid_utf8(input_text) || !trevalo::text::is_valid_utf8(program_text))
    return -1;

  auto input = trevalo::parse_input(input_text, cores);
  if (!input || (input->cores > kMaxColumns && !input->rows.empty())) return 0;
  auto program =
      trevalo::parse_and_format_with_settings(program_text, input->rows.size(), resolve, comments);
  if (!program) return 0;
  const bool wide = input->cores > kMaxColumns;
  if (wide && program->instructions.size() > kMaxWideInstructions) return 0;

  const std::vector<Values> rows = input->rows;
  ReferenceMachine reference(input->cores, rows);
  trevalo::Machine machine(input->cores, std::move(input->rows));
  check(machine.cores() == input->cores && machine.inputs().size() == rows.size(),
        "the machine keeps the core count and the rows");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    check(values_of(machine.inputs()[i]) == rows[i], "an input vector holds its row");
  }
  // A second machine lets go of every value after its last reader.
  const auto lifetimes = trevalo::Lifetimes::of(program->instructions, rows.size());
  trevalo::Machine lean(input->cores, rows, lifetimes);
  std::size_t peak_arrays = 0;
  for (const trevalo::Instruction& instruction : program->instructions) {
    machine.exec(instruction);
    lean.exec(instruction);
    const Values& expected = reference.exec(instruction);
    const trevalo::Vector& result = machine.results().back();
    check(result.size() == machine.cores(), "every result has `cores` values");
    check(values_of(result) == expected, "the result equals the reference machine's");
    check(values_of(lean.last()) == expected, "letting go of values changes no result");
    peak_arrays = std::max(peak_arrays, lean.arrays_in_use());
  }
  check(machine.results().size() == program->instructions.size(), "one result per instruction");
  check(peak_arrays == lifetimes.peak_arrays(program->instructions),
        "result arrays in use peak where the lifetimes say");

  check_plain(machine);
  if (wide) return 0;
  check_table(machine, program->texts);
  check_csv(machine, program->texts);
  return 0;
}
