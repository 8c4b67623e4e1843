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
  if (c == unicode::kIllFormed) return {1, 1};
  // Characters outside the BMP are a surrogate pair.
  return {next - byte, c > 0xFFFF ? 2U : 1U};
}

}  // namespace

std::size_t utf16_column(std::string_view line, std::size_t byte) noexcept {
  byte = std::min(byte, line.size());
  std::size_t column = 0;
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
    if (units + step.units > column) break;
    units += step.units;
    at += step.bytes;
  }
  return at;
}

LineIndex::LineIndex(std::string_view text) {
  if (text.empty()) return;
  for (const char *at = text.data(), *end = text.data() + text.size();;) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (feed == nullptr) break;
    at = static_cast<const char*>(feed) + 1;
    starts_.push_back(static_cast<std::size_t>(at - text.data()));
  }
}

std::string_view LineIndex::line(std::string_view text, std::size_t line) const noexcept {
  if (line >= starts_.size()) return {};
  const std::size_t begin = starts_[line];
  std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] - 1 : text.size();
  if (end > begin && text[end - 1] == '\r' && line + 1 < starts_.size()) --end;
  return text.substr(begin, end - begin);
}

std::size_t LineIndex::offset(std::string_view text, Position position) const noexcept {
  if (position.line >= starts_.size()) return text.size();
  return starts_[position.line] + byte_column(this->line(text, position.line), position.character);
}

}  // namespace trevalo::lsp
