#include "document.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace trevalo::lsp {

std::size_t LiveInput::row_bound() const noexcept {
  if (problem || unknown()) return std::numeric_limits<std::size_t>::max();
  return rows ? rows->rows.size() : 0;
}

void Document::set_text(std::string new_text) {
  text = std::move(new_text);
  // A document too large to analyse needs no positions: keep no index of it.
  analysed = text.size() <= kMaxAnalysedBytes;
  lines = analysed ? LineIndex(text) : LineIndex();
  analysis = {};
  run.reset();
  run_stop_line = 0;
}

std::string_view Document::line_text(std::size_t line) const {
  return line == 0 ? std::string_view() : lines.library_line(text, line - 1);
}

Position Document::position(std::size_t line, std::size_t byte) const {
  if (line == 0) return {};
  if (lines.same_lines()) return {.line = line - 1, .character = utf16_column(line_text(line), byte)};
  // A lone "\r" within the library's line starts a new line for the client.
  const std::size_t offset = lines.library_line_start(line - 1) + std::min(byte, line_text(line).size());
  return lines.position(text, offset);
}

Document::Place Document::place(Position at) const {
  if (!analysed) return {.line = at.line + 1, .byte = 0};  // no index, and nothing to find
  if (lines.same_lines()) {
    return {.line = at.line + 1, .byte = byte_column(lines.line(text, at.line), at.character)};
  }
  const std::size_t offset = lines.offset(text, at);
  const std::size_t line = lines.library_line_of(offset);
  return {.line = line + 1, .byte = offset - lines.library_line_start(line)};
}

}  // namespace trevalo::lsp
