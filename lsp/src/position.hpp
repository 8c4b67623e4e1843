// Positions at the edge of the protocol. The protocol counts a line's
// characters in UTF-16 code units; the library counts bytes of UTF-8. These
// two functions are the only place where one becomes the other. Lines are
// split at line feeds, as the program parser splits them.
#pragma once

#include <cstddef>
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

// Where each line of a text starts, for turning line numbers into text.
class LineIndex {
 public:
  LineIndex() = default;
  explicit LineIndex(std::string_view text);

  // Lines as the protocol sees them: one more than the number of line feeds.
  [[nodiscard]] std::size_t line_count() const noexcept { return starts_.size(); }
  // Line `line` of `text` (the text the index was built from) without its
  // line ending ("\n" or "\r\n"); empty past the end.
  [[nodiscard]] std::string_view line(std::string_view text, std::size_t line) const noexcept;
  // The byte offset in `text` of a protocol position (clamped).
  [[nodiscard]] std::size_t offset(std::string_view text, Position position) const noexcept;

 private:
  std::vector<std::size_t> starts_{0};
};

}  // namespace trevalo::lsp
