// The edits of one didChange, each made to the result of the one before.
// Clients send many small edits at once (a multiple cursor, a replace-all),
// in document order one way or the other; such edits are gathered against the
// text as it was and applied in one pass, so their cost grows with the text
// plus the edits, not with their product. An edit against that order, or one
// that would join a "\r" and a "\n" into one line break, first applies what
// was gathered.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "position.hpp"

namespace trevalo::lsp {

class TextEditor {
 public:
  // `lines` is the index of `text` when the caller has one (else it is built
  // when first needed).
  TextEditor(std::string text, LineIndex lines, bool indexed);

  // Replaces the text between two protocol positions (start <= end).
  void replace(Position start, Position end, std::string_view new_text);
  // Replaces the whole text.
  void replace_all(std::string text);
  // The text after every edit.
  [[nodiscard]] std::string take();

 private:
  struct Edit {
    std::size_t from;  // byte offsets in text_
    std::size_t to;
    std::string text;
  };
  enum class Direction { None, First, Forward, Backward };

  void apply_gathered();
  void index();

  std::string text_;
  LineIndex lines_;
  bool indexed_;
  std::vector<Edit> edits_;  // in the order given
  Direction direction_ = Direction::None;
  // Forward: where the last edit's new text ends now, and the offset in
  // text_ just after what it replaced; the character before that end now.
  Position end_now_{};
  std::size_t end_original_ = 0;
  char last_now_ = 0;
  // Backward: where the last edit starts (the same now and in text_), and
  // the character after that start now.
  Position start_now_{};
  std::size_t start_original_ = 0;
  char first_now_ = 0;
};

}  // namespace trevalo::lsp
