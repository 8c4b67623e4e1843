// The input reader: turns the text of an input file into rows of signed 64-bit
// values (one row per non-blank line, one column per core) and settles the
// core count, either from the first row or from the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/message.hpp"

namespace trevalo {

struct InputError {
  enum class Kind : std::uint8_t { InconsistentRows, CoreCountMismatch, EmptyInput, InvalidNumber };

  Kind kind;
  std::size_t cores = 0;    // CoreCountMismatch: the core count given by the caller
  std::size_t columns = 0;  // CoreCountMismatch: values per row
  std::string value{};      // InvalidNumber: the offending token as written

  // Where, for editors (the message does not say it): the 1-based line of the
  // text and the bytes [begin, end) within it of the offending token
  // (InvalidNumber) or of the first row whose count of values differs from
  // the first row's (InconsistentRows); line 0 when the fault has no place.
  std::size_t line = 0;
  std::size_t begin = 0;
  std::size_t end = 0;

  // The Czech message, without prefix or line end; the quoted token is the
  // user's text.
  [[nodiscard]] Message message_parts() const;
  [[nodiscard]] std::string message() const { return message_parts().text(); }
  friend bool operator==(const InputError&, const InputError&) = default;
};

struct InputRows {
  std::vector<std::vector<std::int64_t>> rows;
  std::size_t cores = 0;
};

// Reads `text` (valid UTF-8). `cores` is the core count given on the command
// line, if any. The first invalid token ends the reading.
[[nodiscard]] std::expected<InputRows, InputError> parse_input(std::string_view text,
                                                               std::optional<std::size_t> cores);

// The same reading of a text that comes in pieces, so that it need not be held
// whole: every piece but the last ends with a line feed (a piece that does not
// is the last; another after it is an internal error). parse_input is one
// piece and finish().
class InputReader {
 public:
  InputReader();
  InputReader(InputReader&&) noexcept;
  InputReader& operator=(InputReader&&) noexcept;
  ~InputReader();

  // Reads the next piece (valid UTF-8); false once the text is known to be
  // invalid, when the rest need not come.
  bool read(std::string_view piece);
  // The rows read, or the first fault, as parse_input gives them.
  [[nodiscard]] std::expected<InputRows, InputError> finish(std::optional<std::size_t> cores) &&;

 private:
  struct State;

  std::unique_ptr<State> state_;
};

}  // namespace trevalo
