// Showing untrusted text: what comes from a file, an argument, a student's
// program or an exercise reaches a terminal or a CSV cell only through these
// functions, the same in every front end. Each control character gets a
// visible one-column stand-in, so no text can drive the terminal, move its
// cursor or rewrite what the tool wrote; ill-formed UTF-8 (a file name's
// bytes) shows as U+FFFD. (The styled stream, style.hpp, uses them for the
// user's text on a terminal, and strips instead where neither styles nor a
// terminal are.)
#pragma once

#include <string>
#include <string_view>

namespace trevalo::untrusted {

// `text` (UTF-8) with a visible one-column stand-in for every control
// character: U+2400 + code for C0 controls other than line feed (U+241B for
// ESC), U+2421 for DEL, U+FFFD for C1 controls.
[[nodiscard]] std::string with_stand_ins(std::string_view text);

// with_stand_ins with every tab one space (a cell of a framed table, where a
// tab would break the frame).
[[nodiscard]] std::string with_stand_ins_tabs_as_spaces(std::string_view text);

// Whether `text` holds no control character but line feeds, so that the
// functions here leave it as it is; spares the common case a copy.
[[nodiscard]] bool shown_unchanged(std::string_view text) noexcept;

// Any bytes fit to show: ill-formed UTF-8 replaced by U+FFFD, then stand-ins
// as with_stand_ins; line feeds stay (a test's input of several lines).
[[nodiscard]] std::string shown(std::string_view bytes);

// shown() for what must stay on one line (a name, a path, a value quoted in
// a message): a line feed gets its stand-in U+240A too.
[[nodiscard]] std::string shown_line(std::string_view bytes);

}  // namespace trevalo::untrusted
