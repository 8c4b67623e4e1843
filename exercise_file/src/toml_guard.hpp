// A guard in front of the TOML parser. Debian's toml++ 3.3 reaches
// __builtin_unreachable when it asks whether a letter such as "á" or "č" is
// a blank, which it does wherever TOML expects a key or a blank, after a
// backslash in a multi-line string and after the blanks that a line-ending
// backslash skips. The guard reads the text the way TOML's lexer splits it
// (strings and comments apart from the rest) and keeps such a letter from
// ever reaching the parser; on the way it counts the keys and array items,
// so that a file of a million tiny tables is refused before the parser
// builds a tree of them.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace trevalo::ukol {

struct GuardedToml {
  // The text to parse when it differs from the original: a letter that
  // starts a line after a line-ending backslash is written as its \u escape
  // (the same string, and the same lines).
  std::optional<std::string> rewritten;
  std::size_t items = 0;  // '=', ',', '[' and '{' outside strings and comments
};

struct GuardRefusal {
  std::size_t line = 0;  // from 1, columns in code points as the parser counts them
  std::size_t column = 0;
  std::string message;  // Czech
};

// Checks `text` before it is parsed: a letter outside strings and comments
// (never valid TOML: keys without quotes and blanks are ASCII) and a letter
// right after a backslash in a multi-line string (no escape) are refused at
// their place.
[[nodiscard]] std::expected<GuardedToml, GuardRefusal> guard_toml(std::string_view text);

}  // namespace trevalo::ukol
