#include "trevalo/line_syntax.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "trevalo/unicode.hpp"

namespace trevalo {
namespace {

// Cuts `text` at the first `c`: returns what is before it and leaves what
// follows in `text`; without `c`, returns nullopt and leaves `text` alone.
inline std::optional<std::string_view> cut_before(std::string_view& text, char c) noexcept {
  const void* found = text.empty() ? nullptr : std::memchr(text.data(), c, text.size());
  if (found == nullptr) {
    return std::nullopt;
  }
  const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  const std::string_view before = text.substr(0, at);
  text.remove_prefix(at + 1);
  return before;
}

}  // namespace

void split_line(std::string_view line, LineSyntax& out) {
  out.text = line;
  out.comment.reset();
  out.words.clear();
  std::string_view code = line;
  if (auto before = cut_before(code, '#')) {
    out.comment = code;
    code = *before;
  }
  // Every ":" ends a label; what follows the last one is the instruction part.
  if (const std::size_t last = code.rfind(':'); last != std::string_view::npos) {
    out.labels = LabelList(line, code.substr(0, last + 1));
    code.remove_prefix(last + 1);
  } else {
    out.labels = LabelList();
  }
  for (std::size_t pos = 0;;) {
    const std::string_view word = unicode::next_word(code, pos);
    if (word.empty()) {
      break;
    }
    out.words.push_back(word);
  }
}

// A word of the instruction part stands after the line's last ":", so only
// the comment still has to be cut off what follows it.
WordCursor::WordCursor(std::string_view line, std::size_t from) noexcept
    : line_(line), part_(line.substr(std::min(from, line.size()))) {
  if (auto before = cut_before(part_, '#')) part_ = *before;
}

std::optional<Span> WordCursor::next() noexcept {
  const std::string_view word = unicode::next_word(part_, at_);
  if (word.empty()) return std::nullopt;
  const auto begin = static_cast<std::size_t>(word.data() - line_.data());
  return Span{begin, begin + word.size()};
}

const char* LabelList::iterator::find_colon() const noexcept {
  if (at_ == end_) return at_;
  return static_cast<const char*>(std::memchr(at_, ':', static_cast<std::size_t>(end_ - at_)));
}

std::string_view LabelList::iterator::name() const noexcept {
  return unicode::trim(std::string_view(at_, static_cast<std::size_t>(colon_ - at_)));
}

LabelSyntax LabelList::iterator::operator*() const noexcept {
  const std::string_view name = this->name();
  const char* place = name.empty() ? colon_ : name.data();
  const auto begin = static_cast<std::size_t>(place - line_);
  return LabelSyntax{.name = name,
                     .span = Span{begin, begin + (name.empty() ? 1 : name.size())},
                     .valid = unicode::is_valid_label(name)};
}

std::size_t LabelList::size() const noexcept {
  return static_cast<std::size_t>(std::ranges::count(part_, ':'));
}

std::string_view next_line(std::string_view& rest) noexcept {
  if (auto line = cut_before(rest, '\n')) {
    if (!line->empty() && line->back() == '\r') {
      line->remove_suffix(1);  // part of the line ending
    }
    return *line;
  }
  return std::exchange(rest, std::string_view());  // a last line without a line feed
}

}  // namespace trevalo
