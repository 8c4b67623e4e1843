#include "trevalo/input.hpp"

#include <charconv>
#include <system_error>
#include <utility>

#include "trevalo/unicode.hpp"

namespace trevalo {

Message InputError::message_parts() const {
  Message out;
  switch (kind) {
    case Kind::InconsistentRows:
      return out.own("některé řádky mají různý počet hodnot");
    case Kind::CoreCountMismatch:
      return out.own("vstup má " + std::to_string(columns) + " sloupců, ale procesor má " +
                     std::to_string(cores) + " jader");
    case Kind::EmptyInput:
      return out.own("není možné odvodit počet jader ze vstupu, protože je prázný");
    case Kind::InvalidNumber:
      return out.own("„").user(value).own("“ není platné číslo");
  }
  return out;
}

namespace {

using unicode::white_space_at;

bool ends_token(std::string_view text, std::size_t pos) noexcept {
  if (pos == text.size()) return true;
  const auto byte = static_cast<unsigned char>(text[pos]);
  return byte < 0x80 ? unicode::is_white_space(byte) : white_space_at(text, pos) != 0;
}

// The end of the token that starts at `pos`: the next White_Space or the text's end.
std::size_t token_end(std::string_view text, std::size_t pos) noexcept {
  while (pos < text.size() && white_space_at(text, pos) == 0) {
    (void)unicode::decode(text, pos);
  }
  return pos;
}

bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Collects the rows. Every row after the first is reserved for the first
// row's length up front; once the rows are known to differ, values are only
// checked (an invalid token later on still wins) and no longer kept.
class RowCollector {
 public:
  void push(std::int64_t value) { row_.push_back(value); }

  // Ends a line; a line without values is no row.
  void end_line() {
    if (row_.empty()) return;
    if (rows_.empty()) {
      columns_ = row_.size();
    } else if (row_.size() != columns_) {
      inconsistent_ = true;
      rows_.clear();
      rows_.shrink_to_fit();
    }
    if (inconsistent_) {
      // Only the count matters from here on; keep the buffer for reuse.
      row_.clear();
      seen_rows_ = true;
      return;
    }
    if (row_.capacity() != row_.size()) row_.shrink_to_fit();
    rows_.push_back(std::move(row_));
    row_ = std::vector<std::int64_t>();
    row_.reserve(columns_);
  }

  [[nodiscard]] bool empty() const noexcept { return rows_.empty() && !seen_rows_; }
  [[nodiscard]] bool inconsistent() const noexcept { return inconsistent_; }
  [[nodiscard]] std::size_t columns() const noexcept { return columns_; }
  [[nodiscard]] std::vector<std::vector<std::int64_t>> take() && { return std::move(rows_); }

 private:
  std::vector<std::vector<std::int64_t>> rows_;
  std::vector<std::int64_t> row_;
  std::size_t columns_ = 0;
  bool inconsistent_ = false;
  bool seen_rows_ = false;
};

}  // namespace

std::expected<InputRows, InputError> parse_input(std::string_view text,
                                                 std::optional<std::size_t> cores) {
  RowCollector rows;
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  // The line being read (1-based) and where it starts; the first row whose
  // count differs from the first row's.
  std::size_t line = 1;
  std::size_t line_start = 0;
  InputError ragged{.kind = InputError::Kind::InconsistentRows};
  const auto end_line = [&](std::size_t line_end) {
    const bool was_consistent = !rows.inconsistent();
    rows.end_line();
    if (was_consistent && rows.inconsistent()) {
      ragged.line = line;
      ragged.begin = 0;
      ragged.end = line_end - line_start;
    }
  };
  for (;;) {
    // White space up to the next token; every LF ends a line. A CR before
    // the LF is white space like any other and needs no rule of its own.
    while (pos < size) {
      const auto byte = static_cast<unsigned char>(data[pos]);
      if (byte == '\n') {
        end_line(pos);
        ++pos;
        ++line;
        line_start = pos;
      } else if (byte < 0x80) {
        if (!unicode::is_white_space(byte)) break;
        ++pos;
      } else {
        const std::size_t space = white_space_at(text, pos);
        if (space == 0) break;
        pos += space;
      }
    }
    if (pos == size) break;

    // A token: an optional sign, then ASCII digits up to White_Space or the
    // end. from_chars takes "-" but not "+", and stops at the first byte that
    // is not a digit, which must then end the token.
    const std::size_t start = pos;
    std::size_t digits = pos;
    if (data[digits] == '+') ++digits;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(data + digits, data + size, value);
    const auto stop = static_cast<std::size_t>(end - data);
    const bool valid = error == std::errc{} && (digits == start || is_digit(data[digits])) &&
                       ends_token(text, stop);
    if (!valid) {
      const std::size_t token_stop = token_end(text, start);
      return std::unexpected(
          InputError{.kind = InputError::Kind::InvalidNumber,
                     .value = std::string(text.substr(start, token_stop - start)),
                     .line = line,
                     .begin = start - line_start,
                     .end = token_stop - line_start});
    }
    rows.push(value);
    pos = stop;
  }
  end_line(size);

  if (rows.empty()) {
    if (cores) return InputRows{.rows = {}, .cores = *cores};
    return std::unexpected(InputError{.kind = InputError::Kind::EmptyInput});
  }
  if (rows.inconsistent()) return std::unexpected(ragged);
  const std::size_t columns = rows.columns();
  if (cores && *cores != columns) {
    return std::unexpected(InputError{
        .kind = InputError::Kind::CoreCountMismatch, .cores = *cores, .columns = columns});
  }
  return InputRows{.rows = std::move(rows).take(), .cores = columns};
}

}  // namespace trevalo
