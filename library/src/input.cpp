#include "trevalo/input.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "decimal.hpp"
#include "trevalo/huge_pages.hpp"
#include "trevalo/internal_error.hpp"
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

bool is_ascii_white_space(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x80 && unicode::is_white_space(byte);
}

// Room the fast path needs after a token's start: one block (a sign and
// digits), digits up to 19, the byte that ends the token; and before it, one
// block.
constexpr std::size_t kFastRoom = 1 + decimal::kBlock + 3 + 1;
constexpr std::size_t kFastStart = decimal::kBlock;

// The common token: an optional sign, 1 to 19 ASCII digits within the signed
// 64-bit range, then White_Space. Gives the value and moves `pos` past
// the digits; anything else is left to the exact path (nullopt, `pos` kept).
// Precondition: kFastStart <= pos, pos + kFastRoom <= text.size().
// 1 for the bytes "+" and "-", else 0.
constexpr auto kSignLength = [] {
  std::array<unsigned char, 256> length{};
  length['+'] = 1;
  length['-'] = 1;
  return length;
}();

[[gnu::always_inline]] inline std::optional<std::int64_t> fast_token(std::string_view text,
                                                                     std::size_t& pos) noexcept {
  const char* const data = text.data();
  const char* const start = data + pos;
  // The sign and the digits come from the same 16 bytes, so the next token's
  // start waits on one load only.
  const unsigned digits = decimal::digit_mask(start);
  const auto first = static_cast<unsigned char>(*start);
  const bool negative = first == '-';
  // From a table, so that the compiler does not branch on a sign, which
  // follows no pattern in a column of numbers.
  const unsigned sign = kSignLength[first];
  const auto count = static_cast<unsigned>(std::countr_one(digits >> sign));
  if (count == 0) return std::nullopt;
  const char* end = start + sign + count;
  std::uint64_t magnitude = decimal::value_before(end, count);
  if (sign + count == decimal::kBlock) {
    // The digits may go on: 19 cannot overflow 64 unsigned bits; a 20th goes
    // the exact way.
    for (unsigned more = count; more < 19 && is_digit(*end); ++more, ++end) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*end - '0');
    }
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Other White_Space ends a token as well (decoded only when it comes).
  const auto after = static_cast<unsigned char>(*end);
  const bool ends = after < 0x80 ? unicode::is_white_space(after)
                                 : white_space_at(text, static_cast<std::size_t>(end - data)) != 0;
  if (!ends || magnitude > kMax + static_cast<std::uint64_t>(negative)) return std::nullopt;
  pos = static_cast<std::size_t>(end - data);
  // Negation in unsigned arithmetic: -9223372036854775808 needs no overflow.
  return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

// The common tokens that follow the space at `pos`, each after one space:
// a sign or none, then 1 to 15 ASCII digits (so never out of range), then a
// space. Appends their values to `row` and moves `pos` to the space after
// the last; stops at anything else (left for the paths in read) or once
// `pos` reaches `last`. The tokens of one block of 16 bytes are found from
// its masks alone, one after another with no load between them: the next
// token's start waits on no byte of the text.
// Precondition: kFastStart <= pos, last + kFastRoom <= the text's size.
void short_tokens(const char* data, std::size_t& pos, std::size_t last,
                  std::vector<std::int64_t>& row) {
  std::size_t at = pos;
  while (at < last && data[at] == ' ') {
    const char* const block = data + at + 1;
    const auto masks = decimal::signed_masks(block);
    const unsigned signs = masks.minus | masks.plus;
    unsigned start = 0;  // of the next token in the block, after a space
    do {
      const unsigned sign = (signs >> start) & 1;
      const auto length = static_cast<unsigned>(std::countr_one(masks.digits >> (start + sign)));
      const unsigned end = start + sign + length;
      // No digits, digits that may go on past the block, or no space after them.
      if (length == 0 || end >= decimal::kBlock || ((masks.spaces >> end) & 1) == 0) break;
      const std::uint64_t magnitude = decimal::value_before(block + end, length);
      const std::uint64_t minus = (masks.minus >> start) & 1;
      row.push_back(static_cast<std::int64_t>((magnitude ^ (0 - minus)) + minus));
      start = end + 1;
    } while (start < decimal::kBlock);
    if (start == 0) break;
    at += start;
  }
  pos = at;
}

// The number of bits set in a 16-bit mask (baseline x86-64 has no popcnt
// instruction, and std::popcount would become a library call).
std::size_t ones(unsigned mask) noexcept {
  mask = mask - ((mask >> 1) & 0x5555);
  mask = (mask & 0x3333) + ((mask >> 2) & 0x3333);
  mask = (mask + (mask >> 4)) & 0x0F0F;
  return (mask + (mask >> 8)) & 0x1F;
}

// The number of words on the line that starts at `pos`, counting only ASCII
// white space as a gap: an estimate of the row's length that is exact for an
// ASCII line and too low otherwise.
std::size_t words_on_line(std::string_view text, std::size_t pos) {
  const std::size_t line_end = std::min(text.find('\n', pos), text.size());
  std::size_t words = 0;
  bool in_word = false;  // the byte before the current one belongs to a word
  for (; pos + decimal::kBlock <= line_end; pos += decimal::kBlock) {
    const unsigned word = ~decimal::blank_mask(text.data() + pos) & 0xFFFF;
    // A word starts at a non-blank byte after a blank one.
    const unsigned starts = word & ~((word << 1) | static_cast<unsigned>(in_word));
    words += ones(starts);
    in_word = (word >> 15) != 0;
  }
  for (; pos < line_end; ++pos) {
    const bool blank = is_ascii_white_space(text[pos]);
    words += static_cast<std::size_t>(!blank && !in_word);
    in_word = !blank;
  }
  return words;
}

// Collects the rows. Every row after the first is reserved for the first
// row's length up front; once the rows are known to differ, values are only
// checked (an invalid token later on still wins) and no longer kept.
class RowCollector {
 public:
  void push(std::int64_t value) { row_.push_back(value); }
  void push_short_tokens(const char* data, std::size_t& pos, std::size_t last) {
    short_tokens(data, pos, last, row_);
  }

  // Before the first value of the text: room for the `values` expected in
  // the first row, so that it grows by no copies.
  [[nodiscard]] bool wants_estimate() const noexcept { return row_.capacity() == 0; }
  void expect(std::size_t values) {
    // Only a hint: a line of many words may hold an invalid one early on, and
    // room it cannot get must not fail a reading that needs none.
    try {
      reserve(row_, values);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }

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
    reserve(row_, columns_);
  }

  [[nodiscard]] bool empty() const noexcept { return rows_.empty() && !seen_rows_; }
  [[nodiscard]] bool inconsistent() const noexcept { return inconsistent_; }
  [[nodiscard]] std::size_t columns() const noexcept { return columns_; }
  [[nodiscard]] std::vector<std::vector<std::int64_t>> take() && { return std::move(rows_); }

 private:
  // A row of megabytes is written once in full, best on huge pages.
  static void reserve(std::vector<std::int64_t>& row, std::size_t values) {
    row.reserve(values);
    huge_pages::advise(row.data(), row.capacity() * sizeof(std::int64_t));
  }

  std::vector<std::vector<std::int64_t>> rows_;
  std::vector<std::int64_t> row_;
  std::size_t columns_ = 0;
  bool inconsistent_ = false;
  bool seen_rows_ = false;
};

}  // namespace

struct InputReader::State {
  RowCollector rows;
  // The line being read (1-based); the first row whose count differs from
  // the first row's; the first invalid token.
  std::size_t line = 1;
  InputError ragged{.kind = InputError::Kind::InconsistentRows};
  std::optional<InputError> invalid;
  // The bytes of the last piece after its last line feed: a row that only
  // finish() ends. Set when a piece ends without a line feed.
  std::size_t open_line = 0;
  bool ended = false;

  void end_line(std::size_t length) {
    const bool was_consistent = !rows.inconsistent();
    rows.end_line();
    if (was_consistent && rows.inconsistent()) {
      ragged.line = line;
      ragged.begin = 0;
      ragged.end = length;
    }
  }
  bool read(std::string_view text);
};

bool InputReader::State::read(std::string_view text) {
  if (ended) internal_error("input text read on after a piece that ends without a line feed");
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  std::size_t line_start = 0;
  for (;;) {
    // White space up to the next token; every LF ends a line. A CR before
    // the LF is white space like any other and needs no rule of its own.
    while (pos < size) {
      const auto byte = static_cast<unsigned char>(data[pos]);
      if (byte == '\n') {
        end_line(pos - line_start);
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
    if (rows.wants_estimate()) rows.expect(words_on_line(text, pos));

    if (pos >= kFastStart && size - pos >= kFastRoom) {
      if (const auto value = fast_token(text, pos)) {
        rows.push(*value);
        // One space before the next token, the common case, leads straight
        // to it; anything else is for the loops above and below.
        for (;;) {
          rows.push_short_tokens(data, pos, size - kFastRoom);
          // What stopped it (a token of 16 bytes or more, other white space
          // after one, no number) goes the general way.
          if (data[pos] != ' ' || size - pos <= kFastRoom) break;
          ++pos;
          const auto next = fast_token(text, pos);
          if (!next) break;
          rows.push(*next);
        }
        continue;
      }
    }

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
      invalid = InputError{.kind = InputError::Kind::InvalidNumber,
                           .value = std::string(text.substr(start, token_stop - start)),
                           .line = line,
                           .begin = start - line_start,
                           .end = token_stop - line_start};
      return false;
    }
    rows.push(value);
    pos = stop;
  }
  if (line_start < size) {
    open_line = size - line_start;
    ended = true;
  }
  return true;
}

InputReader::InputReader() : state_(std::make_unique<State>()) {}
InputReader::InputReader(InputReader&&) noexcept = default;
InputReader& InputReader::operator=(InputReader&&) noexcept = default;
InputReader::~InputReader() = default;

bool InputReader::read(std::string_view piece) {
  return !state_->invalid && state_->read(piece);
}

std::expected<InputRows, InputError> InputReader::finish(std::optional<std::size_t> cores) && {
  State& state = *state_;
  if (state.invalid) return std::unexpected(std::move(*state.invalid));
  state.end_line(state.open_line);
  RowCollector& rows = state.rows;
  if (rows.empty()) {
    if (cores) return InputRows{.rows = {}, .cores = *cores};
    return std::unexpected(InputError{.kind = InputError::Kind::EmptyInput});
  }
  if (rows.inconsistent()) return std::unexpected(state.ragged);
  const std::size_t columns = rows.columns();
  if (cores && *cores != columns) {
    return std::unexpected(InputError{
        .kind = InputError::Kind::CoreCountMismatch, .cores = *cores, .columns = columns});
  }
  return InputRows{.rows = std::move(rows).take(), .cores = columns};
}

std::expected<InputRows, InputError> parse_input(std::string_view text,
                                                 std::optional<std::size_t> cores) {
  InputReader reader;
  reader.read(text);
  return std::move(reader).finish(cores);
}

}  // namespace trevalo
