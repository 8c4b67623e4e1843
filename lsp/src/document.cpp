#include "document.hpp"

#include <limits>
#include <utility>

namespace trevalo::lsp {

std::size_t LiveInput::row_bound() const noexcept {
  if (problem) return std::numeric_limits<std::size_t>::max();
  return rows ? rows->rows.size() : 0;
}

void Document::set_text(std::string new_text) {
  text = std::move(new_text);
  lines = LineIndex(text);
  analysed = false;
  analysis = {};
  run.reset();
  run_stop_line = 0;
}

std::string_view Document::line_text(std::size_t line) const {
  return line == 0 ? std::string_view() : lines.line(text, line - 1);
}

Position Document::position(std::size_t line, std::size_t byte) const {
  if (line == 0) return {};
  return {.line = line - 1, .character = utf16_column(line_text(line), byte)};
}

Document::Place Document::place(Position at) const {
  return {.line = at.line + 1, .byte = byte_column(lines.line(text, at.line), at.character)};
}

}  // namespace trevalo::lsp
