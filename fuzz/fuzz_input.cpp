// Fuzz target: the input reader.
//
// Data: one byte, a core count (0 to 255) given to the second reading, then
// the input text, which must be valid UTF-8.
//
// Invariants:
// - without a core count the reader agrees with a plain reference reader
//   (lines at line feeds, words at ICU White_Space, [+-]digits in the signed
//   64-bit range): the same rows, or the same error with the same token;
// - with a core count it gives the same rows when the count fits, no rows for
//   an empty text, CoreCountMismatch otherwise, and the same token and row
//   errors as without;
// - every row has `cores` values; the rows written back as decimal text read
//   back to the same rows; every message is valid UTF-8.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "trevalo/input.hpp"
#include "trevalo/platform/text.hpp"

namespace {

using trevalo::InputError;
using trevalo::InputRows;
using trevalo::fuzz::check;
using Rows = std::vector<std::vector<std::int64_t>>;

// A signed 64-bit decimal: at most one sign, then one or more ASCII digits.
std::optional<std::int64_t> reference_number(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (token.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// The reader's result, computed the plain way.
struct Reference {
  Rows rows;
  std::optional<std::string> invalid_token;
};

Reference reference_read(std::string_view text) {
  Reference result;
  for (std::string_view line : trevalo::fuzz::split_lines(text)) {
    std::vector<std::int64_t> row;
    for (std::string_view token : trevalo::fuzz::words(line)) {
      const auto value = reference_number(token);
      if (!value) {
        result.invalid_token = std::string(token);
        return result;
      }
      row.push_back(*value);
    }
    if (!row.empty()) result.rows.push_back(std::move(row));
  }
  return result;
}

void check_rows(const InputRows& input) {
  for (const auto& row : input.rows)
    check(row.size() == input.cores, "every row has `cores` values");
}

// The text at an error's place: bytes [begin, end) of its line.
std::string_view place_of(std::string_view text, const InputError& error) {
  std::size_t start = 0;
  for (std::size_t line = 1; line < error.line; ++line) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
  const std::string_view line = text.substr(start, text.find('\n', start) - start);
  if (error.line == 0 || error.begin > error.end || error.end > line.size()) return {};
  return line.substr(error.begin, error.end - error.begin);
}

void check_round_trip(const InputRows& input) {
  std::string written;
  for (const auto& row : input.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) written += ' ';
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, row[i]).ptr;
      written.append(digits, end);
    }
    written += '\n';
  }
  const auto again = trevalo::parse_input(written, input.cores);
  check(again.has_value() && again->rows == input.rows && again->cores == input.cores,
        "rows written as decimal text read back to the same rows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return -1;
  const std::size_t given_cores = data[0];
  const std::string_view text = trevalo::fuzz::as_text(data + 1, size - 1);
  if (!trevalo::text::is_valid_utf8(text)) return -1;

  const Reference reference = reference_read(text);
  const auto derived = trevalo::parse_input(text, std::nullopt);
  const auto given = trevalo::parse_input(text, given_cores);
  if (!derived)
    check(trevalo::text::is_valid_utf8(derived.error().message()), "messages are UTF-8");
  if (!given) check(trevalo::text::is_valid_utf8(given.error().message()), "messages are UTF-8");

  if (reference.invalid_token) {
    const auto is_expected = [&](const auto& result) {
      return !result && result.error().kind == InputError::Kind::InvalidNumber &&
             result.error().value == *reference.invalid_token;
    };
    check(is_expected(derived), "the first invalid token is reported");
    check(is_expected(given), "the first invalid token wins over the core count");
    check(given.error() == derived.error(),
          "the place of the token does not depend on the core count");
    check(place_of(text, derived.error()) == *reference.invalid_token,
          "the reported place holds the invalid token");
    check(derived.error().message() == "„" + *reference.invalid_token + "“ není platné číslo",
          "text of an invalid number");
    return 0;
  }
  if (reference.rows.empty()) {
    check(!derived && derived.error().kind == InputError::Kind::EmptyInput,
          "an input without rows needs a core count");
    check(
        derived.error().message() == "není možné odvodit počet jader ze vstupu, protože je prázný",
        "text of the empty input");
    check(given && given->rows.empty() && given->cores == given_cores,
          "an empty input takes the given core count");
    return 0;
  }
  const std::size_t columns = reference.rows.front().size();
  bool consistent = true;
  for (const auto& row : reference.rows) consistent = consistent && row.size() == columns;
  if (!consistent) {
    check(!derived && derived.error().kind == InputError::Kind::InconsistentRows,
          "rows of different lengths are rejected");
    check(!given && given.error() == derived.error(),
          "rows of different lengths win over the core count");
    check(!place_of(text, derived.error()).empty(),
          "the row of another length is a line of the text");
    return 0;
  }
  check(derived && derived->rows == reference.rows && derived->cores == columns,
        "rows as the reference reads them");
  check_rows(*derived);
  check_round_trip(*derived);
  if (given_cores == columns) {
    check(given && given->rows == derived->rows && given->cores == columns,
          "a fitting core count changes nothing");
  } else {
    const InputError expected{
        .kind = InputError::Kind::CoreCountMismatch, .cores = given_cores, .columns = columns};
    check(!given && given.error() == expected, "a core count that does not fit is rejected");
    check(given.error().message() == "vstup má " + std::to_string(columns) +
                                         " sloupců, ale procesor má " +
                                         std::to_string(given_cores) + " jader",
          "text of a core count mismatch");
  }
  return 0;
}
