// The lexical shape of a program line: the comment after the first "#", the
// "name:" labels before the instruction part, and the instruction part's
// words, each with where it stands in the line. The program parser, the
// listing formatter and the analysis all read a line through this one split.
#pragma once

#include <cstddef>
#include <iterator>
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

// The labels of one line, in text order, read from the text as they are
// walked rather than kept as records: a line of many labels costs no list.
class LabelList {
 public:
  class iterator {
   public:
    using value_type = LabelSyntax;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    [[nodiscard]] LabelSyntax operator*() const noexcept;
    // The trimmed name alone, unchecked.
    [[nodiscard]] std::string_view name() const noexcept;
    iterator& operator++() noexcept {
      at_ = colon_ + 1;
      colon_ = find_colon();
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.at_ == b.at_; }

   private:
    friend class LabelList;
    iterator(const char* line, const char* at, const char* end) noexcept
        : line_(line), at_(at), end_(end), colon_(find_colon()) {}
    [[nodiscard]] const char* find_colon() const noexcept;

    const char* line_ = nullptr;   // where the line starts, for the spans
    const char* at_ = nullptr;     // where this label's text starts
    const char* end_ = nullptr;    // just after the last ":"
    const char* colon_ = nullptr;  // the ":" that ends this label
  };

  LabelList() = default;
  // `part` is the text up to and including the line's last ":", a view into `line`.
  LabelList(std::string_view line, std::string_view part) noexcept
      : line_(line.data()), part_(part) {}

  [[nodiscard]] iterator begin() const noexcept {
    return {line_, part_.data(), part_.data() + part_.size()};
  }
  [[nodiscard]] iterator end() const noexcept {
    return {line_, part_.data() + part_.size(), part_.data() + part_.size()};
  }
  [[nodiscard]] bool empty() const noexcept { return part_.empty(); }
  // Counts the ":" (one pass over the labels' text).
  [[nodiscard]] std::size_t size() const noexcept;

 private:
  const char* line_ = nullptr;
  std::string_view part_;
};

struct LineSyntax {
  std::string_view text;                    // the whole line, without its line ending
  std::optional<std::string_view> comment;  // everything after the first "#", untrimmed
  LabelList labels;                         // in text order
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

// The words of a line's instruction part as split_line gives them, one at a
// time and without a list, from one of them on: what kept only where a word
// starts finds it and the words after it again, at the cost of that line.
class WordCursor {
 public:
  // At the word of `line` that starts at byte `from`.
  WordCursor(std::string_view line, std::size_t from) noexcept;
  // The next word's place in the line (the one at `from` first); nullopt
  // past the last.
  [[nodiscard]] std::optional<Span> next() noexcept;

 private:
  std::string_view line_;
  std::string_view part_;  // from `from` up to the comment
  std::size_t at_ = 0;     // in part_
};

// The next line of `rest` without its "\n" or "\r\n", which it removes from
// `rest`. Call only while `rest` is not empty: a last line without a line
// feed is a line, an empty text has none.
[[nodiscard]] std::string_view next_line(std::string_view& rest) noexcept;

}  // namespace trevalo
