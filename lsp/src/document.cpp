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
  if (lines.same_lines())
    return {.line = line - 1, .character = utf16_column(line_text(line), byte)};
  // A lone "\r" within the library's line starts a new line for the client.
  const std::size_t offset =
      lines.library_line_start(line - 1) + std::min(byte, line_text(line).size());
  return lines.position(text, offset);
}

std::vector<Position> Document::positions(std::span<const Place> places) const {
  std::vector<std::size_t> offsets;
  offsets.reserve(places.size());
  for (const Place& at : places) {
    const std::size_t line = at.line == 0 ? 0 : at.line - 1;
    offsets.push_back(lines.library_line_start(line) +
                      std::min(at.byte, line_text(at.line).size()));
  }
  std::vector<Position> out = lines.positions(text, offsets);
  for (std::size_t i = 0; i < places.size(); ++i) {
    // Line 0 is the document's start; a line past the end keeps its number.
    if (places[i].line == 0)
      out[i] = {};
    else if (lines.same_lines() && places[i].line > lines.line_count()) {
      out[i] = {.line = places[i].line - 1, .character = 0};
    }
  }
  return out;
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
