#include "text_editor.hpp"

#include <algorithm>
#include <utility>

namespace trevalo::lsp {
namespace {

// The line breaks in `text` as a client counts them, and the UTF-16 length of
// what follows the last one (of the whole text without one).
struct Breaks {
  std::size_t count = 0;
  std::size_t tail_units = 0;
};

// For "a\r\nbc" this gives one break and a tail of two units.
Breaks breaks_of(std::string_view text) {
  Breaks out;
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      // A "\r\n" pair is one break, so its second half is skipped here.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++out.count;
      last = i + 1;
    }
  }
  out.tail_units = utf16_column(text.substr(last), text.size() - last);
  return out;
}

// Where `text` ends when it starts at `start`.
Position end_of(Position start, std::string_view text) {
  const Breaks breaks = breaks_of(text);
  if (breaks.count == 0) return {start.line, start.character + breaks.tail_units};
  // After a break the column restarts, so the starting column no longer matters.
  return {start.line + breaks.count, breaks.tail_units};
}

}  // namespace

TextEditor::TextEditor(std::string text, LineIndex lines, bool indexed)
    : text_(std::move(text)), lines_(std::move(lines)), indexed_(indexed) {}

void TextEditor::index() {
  if (!indexed_) lines_ = LineIndex(text_);
  indexed_ = true;
}

void TextEditor::replace_all(std::string text) {
  // Gathered offsets refer to the text being dropped, so they must go with it.
  edits_.clear();
  direction_ = Direction::None;
  text_ = std::move(text);
  indexed_ = false;
}

void TextEditor::replace(Position start, Position end, std::string_view new_text) {
  index();
  std::size_t from = 0;
  std::size_t to = 0;
  Position start_at{};  // `start` with its column clamped to its line
  bool gathered = false;
  const bool forward_ok =
      (direction_ == Direction::First || direction_ == Direction::Forward) && end_now_ <= start;
  const bool backward_ok =
      (direction_ == Direction::First || direction_ == Direction::Backward) && end <= start_now_;
  if (forward_ok) {
    // After the last edit: on its last line, columns count from its end;
    // below it, lines are those of text_ shifted by the lines it added.
    const Position original_end = lines_.position(text_, end_original_);
    const auto map = [&](Position at) {
      if (at.line == end_now_.line) {
        const std::string_view line = lines_.line(text_, original_end.line);
        const auto line_begin = static_cast<std::size_t>(line.data() - text_.data());
        const std::string_view rest =
            line.substr(std::min(end_original_ - line_begin, line.size()));
        return end_original_ + byte_column(rest, at.character - end_now_.character);
      }
      return lines_.offset(text_, {original_end.line + (at.line - end_now_.line), at.character});
    };
    from = map(start);
    to = std::max(from, map(end));
    const char before = from == end_original_ ? last_now_ : text_[from - 1];
    const char after = to < text_.size() ? text_[to] : 0;
    const char first = new_text.empty() ? after : new_text.front();
    const char last = new_text.empty() ? before : new_text.back();
    if (!(before == '\r' && first == '\n') && !(last == '\r' && after == '\n')) {
      gathered = true;
      direction_ = Direction::Forward;
      if (start.line == end_now_.line) {
        const std::size_t units =
            utf16_column(std::string_view(text_).substr(end_original_), from - end_original_);
        start_at = {start.line, end_now_.character + units};
      } else {
        const Position original = lines_.position(text_, from);
        start_at = {start.line, original.character};
      }
      last_now_ = last;
    }
  } else if (backward_ok) {
    // Before the last edit the text is as it was.
    from = lines_.offset(text_, start);
    to = std::max(from, lines_.offset(text_, end));
    const char before = from > 0 ? text_[from - 1] : 0;
    const char after = to == start_original_ ? first_now_ : text_[to];
    const char first = new_text.empty() ? after : new_text.front();
    const char last = new_text.empty() ? before : new_text.back();
    if (!(before == '\r' && first == '\n') && !(last == '\r' && after == '\n')) {
      gathered = true;
      direction_ = Direction::Backward;
      start_at = lines_.position(text_, from);
      first_now_ = first;
    }
  }
  if (!gathered) {
    apply_gathered();
    index();
    from = lines_.offset(text_, start);
    to = std::max(from, lines_.offset(text_, end));
    start_at = lines_.position(text_, from);
    direction_ = Direction::First;
    const char before = from > 0 ? text_[from - 1] : 0;
    const char after = to < text_.size() ? text_[to] : 0;
    first_now_ = new_text.empty() ? after : new_text.front();
    last_now_ = new_text.empty() ? before : new_text.back();
    if ((before == '\r' && first_now_ == '\n') || (last_now_ == '\r' && after == '\n')) {
      // The break count changes around the edit: apply it at once.
      edits_.push_back(Edit{from, to, std::string(new_text)});
      apply_gathered();
      return;
    }
  }
  edits_.push_back(Edit{from, to, std::string(new_text)});
  end_now_ = end_of(start_at, new_text);
  end_original_ = to;
  start_now_ = start_at;
  start_original_ = from;
}

void TextEditor::apply_gathered() {
  if (edits_.empty()) return;
  // The copy below needs ascending ranges that don't overlap.
  if (direction_ == Direction::Backward) std::ranges::reverse(edits_);
  std::size_t size = text_.size();
  for (const Edit& edit : edits_) size = size - (edit.to - edit.from) + edit.text.size();
  std::string out;
  out.reserve(size);
  std::size_t at = 0;
  for (const Edit& edit : edits_) {
    out.append(text_, at, edit.from - at);
    out += edit.text;
    at = edit.to;
  }
  out.append(text_, at);
  text_ = std::move(out);
  edits_.clear();
  direction_ = Direction::None;
  indexed_ = false;
}

std::string TextEditor::take() {
  // This leaves text_ moved from, so it belongs after the last edit.
  apply_gathered();
  return std::move(text_);
}

}  // namespace trevalo::lsp
