// The lexical shape of a program line: the comment after the first "#", the
// "name:" labels before the instruction part, and the instruction part's
// words, each with where it stands in the line. The program parser, the
// listing formatter and the analysis all read a line through this one split.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace trevalo {

// Bytes [begin, end) of one line.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// One "name:" of a line.
struct LabelSyntax {
  std::string_view name;  // trimmed; may be empty
  Span span;              // the name; the ":" when the name is empty
  bool valid = false;     // unicode::is_valid_label(name)
};

struct LineSyntax {
  std::string_view text;                    // the whole line, without its line ending
  std::optional<std::string_view> comment;  // everything after the first "#", untrimmed
  std::vector<LabelSyntax> labels;          // in text order
  std::vector<std::string_view> words;      // the instruction part's words, name first

  // Where `part` (a view into `text`, such as a word) stands in the line.
  [[nodiscard]] Span span(std::string_view part) const noexcept {
    const auto begin = static_cast<std::size_t>(part.data() - text.data());
    return Span{begin, begin + part.size()};
  }
};

// Splits `line` (without its line ending) into `out`, reusing its storage.
// The comment is cut off first; then every ":" ends a label; what follows
// the last ":" is the instruction part, split at White_Space.
void split_line(std::string_view line, LineSyntax& out);

// The next line of `rest` without its "\n" or "\r\n", which it removes from
// `rest`. Call only while `rest` is not empty: a last line without a line
// feed is a line, an empty text has none.
[[nodiscard]] std::string_view next_line(std::string_view& rest) noexcept;

}  // namespace trevalo
