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
  out.labels.clear();
  out.words.clear();
  std::string_view code = line;
  if (auto before = cut_before(code, '#')) {
    out.comment = code;
    code = *before;
  }
  // A line of many labels takes their list at its size at once rather than
  // doubled (and copied) as it grows.
  constexpr std::size_t kCountedAfter = 16;
  while (auto label = cut_before(code, ':')) {
    if (out.labels.size() == kCountedAfter) {
      const std::size_t more = 1 + static_cast<std::size_t>(std::ranges::count(code, ':'));
      if (out.labels.capacity() < kCountedAfter + more) out.labels.reserve(kCountedAfter + more);
    }
    const std::string_view name = unicode::trim(*label);
    const std::string_view colon(label->data() + label->size(), 1);
    out.labels.push_back(LabelSyntax{.name = name,
                                     .span = out.span(name.empty() ? colon : name),
                                     .valid = unicode::is_valid_label(name)});
  }
  for (std::size_t pos = 0;;) {
    const std::string_view word = unicode::next_word(code, pos);
    if (word.empty()) {
      break;
    }
    out.words.push_back(word);
  }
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
