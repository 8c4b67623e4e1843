// Positions at the edge of the protocol. The protocol counts a line's
// characters in UTF-16 code units; the library counts bytes of UTF-8. These
// two functions are the only place where one becomes the other. Lines: the
// protocol's clients end a line at "\n", "\r\n" and a lone "\r"; the program
// parser only at "\n" (a lone "\r" is part of its line). LineIndex knows both
// and converts between them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace trevalo::lsp {

// A protocol position: 0-based line, 0-based UTF-16 column.
struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
  friend auto operator<=>(const Position&, const Position&) = default;
};

// The UTF-16 column of byte `byte` of `line` (clamped to the line's end).
// Each byte of an ill-formed sequence counts as one unit, as a U+FFFD would.
[[nodiscard]] std::size_t utf16_column(std::string_view line, std::size_t byte) noexcept;

// The byte of `line` at UTF-16 column `column`: clamped to the line's end, and
// a column inside a character (between the halves of a surrogate pair) gives
// that character's first byte.
[[nodiscard]] std::size_t byte_column(std::string_view line, std::size_t column) noexcept;

// Where each line of a text starts, as the client counts lines and as the
// library does.
class LineIndex {
 public:
  LineIndex() = default;
  explicit LineIndex(std::string_view text);

  // Lines as the client sees them: one more than the number of line breaks.
  [[nodiscard]] std::size_t line_count() const noexcept { return starts_.size(); }
  // The client's line `line` of `text` (the text the index was built from)
  // without its line break; empty past the end.
  [[nodiscard]] std::string_view line(std::string_view text, std::size_t line) const noexcept;
  // The byte offset in `text` of a protocol position (clamped).
  [[nodiscard]] std::size_t offset(std::string_view text, Position position) const noexcept;
  // The protocol position of byte `offset` of `text`.
  [[nodiscard]] Position position(std::string_view text, std::size_t offset) const noexcept;

  // The protocol positions of many byte offsets of `text` at once, in one
  // pass over each line up to its last offset.
  [[nodiscard]] std::vector<Position> positions(std::string_view text,
                                                std::span<const std::size_t> offsets) const;

  // The library's 0-based line `line` (split at line feeds only), without its
  // "\n" or "\r\n"; empty past the end.
  [[nodiscard]] std::string_view library_line(std::string_view text,
                                              std::size_t line) const noexcept;
  // Where the library's 0-based line `line` starts in `text`.
  [[nodiscard]] std::size_t library_line_start(std::size_t line) const noexcept;
  // The library's 0-based line that byte `offset` lies on.
  [[nodiscard]] std::size_t library_line_of(std::size_t offset) const noexcept;

  // True when the client's lines are the library's (no lone "\r").
  [[nodiscard]] bool same_lines() const noexcept { return feeds_.empty(); }

  // Bytes held, for the memory figures.
  [[nodiscard]] std::size_t footprint() const noexcept {
    return (starts_.capacity() + feeds_.capacity()) * sizeof(std::size_t);
  }

 private:
  std::vector<std::size_t> starts_{0};  // the client's lines
  // The library's lines, only when a lone "\r" makes them differ from starts_.
  std::vector<std::size_t> feeds_;
};

}  // namespace trevalo::lsp
