#include "position.hpp"

#include <algorithm>
#include <cstring>

#include "trevalo/unicode.hpp"

namespace trevalo::lsp {
namespace {

// One character of `text` at `byte`: its length in bytes and in UTF-16 units.
struct Step {
  std::size_t bytes;
  std::size_t units;
};

Step step_at(std::string_view text, std::size_t byte) noexcept {
  if (static_cast<unsigned char>(text[byte]) < 0x80) return {1, 1};
  std::size_t next = byte;
  const char32_t c = unicode::decode_strict(text, next);
  // Moving on by one byte keeps the walk going, and both directions count ill-formed bytes alike.
  if (c == unicode::kIllFormed) return {1, 1};
  // Characters outside the BMP are a surrogate pair.
  return {next - byte, c > 0xFFFF ? 2U : 1U};
}

}  // namespace

std::size_t utf16_column(std::string_view line, std::size_t byte) noexcept {
  byte = std::min(byte, line.size());
  std::size_t column = 0;
  // A byte inside a character counts that whole character: byte 1 of a two-byte letter gives
  // column 1.
  for (std::size_t at = 0; at < byte;) {
    const Step step = step_at(line, at);
    at += step.bytes;
    column += step.units;
  }
  return column;
}

std::size_t byte_column(std::string_view line, std::size_t column) noexcept {
  std::size_t at = 0;
  for (std::size_t units = 0; at < line.size();) {
    const Step step = step_at(line, at);
    // For "a" and then a four-byte character of two units, column 2 stops here with 1 + 2 > 2 and
    // gives byte 1.
    if (units + step.units > column) break;
    units += step.units;
    at += step.bytes;
  }
  return at;
}

namespace {

// The end of the line that starts at `begin` and whose successor starts at
// `next` (or the text's end): without its "\n", "\r\n" or "\r".
std::size_t line_end(std::string_view text, std::size_t begin, std::size_t next, bool last) {
  if (last) return text.size();
  std::size_t end = next;
  // The "\n" goes first so that "\r\n" loses both. The tests against `begin` keep an empty line
  // from reading the byte before it.
  if (end > begin && text[end - 1] == '\n') --end;
  if (end > begin && text[end - 1] == '\r') --end;
  return end;
}

}  // namespace

LineIndex::LineIndex(std::string_view text) {
  if (text.empty()) return;
  starts_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  bool lone_return = false;
  for (const char *at = text.data(), *end = text.data() + text.size();;) {
    // Both ends of a line are found with memchr: for texts without "\r", the
    // usual case, this is one pass for line feeds.
    const auto left = static_cast<std::size_t>(end - at);
    const void* feed = std::memchr(at, '\n', left);
    const char* stop = feed != nullptr ? static_cast<const char*>(feed) : end;
    const void* ret = std::memchr(at, '\r', static_cast<std::size_t>(stop - at));
    while (ret != nullptr) {
      const char* r = static_cast<const char*>(ret);
      if (r + 1 == stop && feed != nullptr) break;  // "\r\n": one break
      lone_return = true;
      starts_.push_back(static_cast<std::size_t>(r + 1 - text.data()));
      ret = std::memchr(r + 1, '\r', static_cast<std::size_t>(stop - r - 1));
    }
    if (feed == nullptr) break;
    at = stop + 1;
    starts_.push_back(static_cast<std::size_t>(at - text.data()));
  }
  if (!lone_return) return;
  feeds_.push_back(0);
  for (const char *at = text.data(), *end = text.data() + text.size();;) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (feed == nullptr) break;
    at = static_cast<const char*>(feed) + 1;
    feeds_.push_back(static_cast<std::size_t>(at - text.data()));
  }
}

std::string_view LineIndex::line(std::string_view text, std::size_t line) const noexcept {
  if (line >= starts_.size()) return {};
  const std::size_t begin = starts_[line];
  const bool last = line + 1 == starts_.size();
  const std::size_t end = line_end(text, begin, last ? text.size() : starts_[line + 1], last);
  return text.substr(begin, end - begin);
}

std::size_t LineIndex::offset(std::string_view text, Position position) const noexcept {
  if (position.line >= starts_.size()) return text.size();
  // The column is clamped to the line without its break, so a position too far right stays on its
  // line.
  return starts_[position.line] + byte_column(this->line(text, position.line), position.character);
}

Position LineIndex::position(std::string_view text, std::size_t offset) const noexcept {
  offset = std::min(offset, text.size());
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::size_t>(after - starts_.begin()) - 1;
  return {.line = line, .character = utf16_column(this->line(text, line), offset - starts_[line])};
}

std::vector<Position> LineIndex::positions(std::string_view text,
                                           std::span<const std::size_t> offsets) const {
  std::vector<std::size_t> order(offsets.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::stable_sort(order, {}, [&](std::size_t i) { return offsets[i]; });
  std::vector<Position> out(offsets.size());
  // Where the walk along the current line is: its byte and column.
  std::size_t line = starts_.size();
  std::string_view line_text;
  std::size_t at = 0;
  std::size_t column = 0;
  for (const std::size_t i : order) {
    const std::size_t offset = std::min(offsets[i], text.size());
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const auto here = static_cast<std::size_t>(after - starts_.begin()) - 1;
    if (here != line) {
      line = here;
      line_text = this->line(text, line);
      at = 0;
      column = 0;
    }
    const std::size_t byte = std::min(offset - starts_[line], line_text.size());
    while (at < byte) {
      const Step step = step_at(line_text, at);
      at += step.bytes;
      column += step.units;
    }
    out[i] = {.line = line, .character = column};
  }
  return out;
}

std::string_view LineIndex::library_line(std::string_view text, std::size_t line) const noexcept {
  if (feeds_.empty()) return this->line(text, line);
  if (line >= feeds_.size()) return {};
  const std::size_t begin = feeds_[line];
  const bool last = line + 1 == feeds_.size();
  const std::size_t end = line_end(text, begin, last ? text.size() : feeds_[line + 1], last);
  return text.substr(begin, end - begin);
}

std::size_t LineIndex::library_line_start(std::size_t line) const noexcept {
  const std::vector<std::size_t>& starts = feeds_.empty() ? starts_ : feeds_;
  // A line past the end gives the start of the last line.
  return line < starts.size() ? starts[line] : starts.back();
}

std::size_t LineIndex::library_line_of(std::size_t offset) const noexcept {
  const std::vector<std::size_t>& starts = feeds_.empty() ? starts_ : feeds_;
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                  starts.begin()) -
         1;
}

}  // namespace trevalo::lsp
