// A message in pieces: the tool's own Czech words and the user's text quoted
// in them (a name, a label, a number as written) kept apart, so that a front
// end can show the user's text safely and the words as they are.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevalo {

// What every error line of the tools begins with (a program error with a
// line names it instead: see ParseError::heading).
inline constexpr std::string_view kErrorHeading = "Chyba:";

struct MessagePiece {
  std::string text;
  bool user = false;  // written by the user, not by the tool

  friend bool operator==(const MessagePiece&, const MessagePiece&) = default;
};

class Message {
 public:
  // Appends the tool's own words.
  Message& own(std::string_view text);
  // Appends the user's text.
  Message& user(std::string_view text);
  // Appends the pieces of `other`.
  Message& append(const Message& other);

  [[nodiscard]] std::span<const MessagePiece> pieces() const noexcept { return pieces_; }
  // The pieces joined into one text.
  [[nodiscard]] std::string text() const;

  friend bool operator==(const Message&, const Message&) = default;

 private:
  std::vector<MessagePiece> pieces_;
};

}  // namespace trevalo
