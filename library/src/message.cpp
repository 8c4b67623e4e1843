/*
 * Builds a message from pieces marked as the tool's words or the user's, a distinction that lasts
 * until `text` joins them.
 */
#include "trevalo/message.hpp"

namespace trevalo {

Message& Message::own(std::string_view text) {
  // Neighbouring words of the tool's own make one piece.
  if (!pieces_.empty() && !pieces_.back().user) {
    pieces_.back().text.append(text);
  } else {
    pieces_.push_back({.text = std::string(text), .user = false});
  }
  return *this;
}

Message& Message::user(std::string_view text) {
  // User pieces are never merged, so neighbouring ones stay separate.
  pieces_.push_back({.text = std::string(text), .user = true});
  return *this;
}

Message& Message::append(const Message& other) {
  for (const MessagePiece& piece : other.pieces_) {
    if (piece.user) {
      user(piece.text);
    } else {
      // Going through `own` also merges across the seam.
      own(piece.text);
    }
  }
  return *this;
}

std::string Message::text() const {
  std::string joined;
  for (const MessagePiece& piece : pieces_) {
    joined.append(piece.text);
  }
  return joined;
}

}  // namespace trevalo
