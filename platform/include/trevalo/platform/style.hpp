// The styled terminal stream: text styles as ECMA-48 SGR sequences, and a
// stream over one output stream of a command line, whose style choice it
// keeps. Without styles it strips escape sequences and
// control bytes (tab, line feed, form feed and carriage return stay) from
// everything written through it; with styles, and on a terminal whatever the
// style choice, the user's own text (file contents, paths, arguments) gets
// visible stand-ins for its control characters, so no file can drive the
// terminal nor move its cursor.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>

#include "trevalo/platform/io.hpp"
#include "trevalo/platform/streams.hpp"
#include "trevalo/platform/untrusted_text.hpp"

namespace trevalo::style {

inline constexpr std::string_view kBold = "\x1b[1m";
inline constexpr std::string_view kFaint = "\x1b[2m";
inline constexpr std::string_view kUnderline = "\x1b[4m";
inline constexpr std::string_view kRed = "\x1b[31m";
inline constexpr std::string_view kDefaultColour = "\x1b[39m";
inline constexpr std::string_view kNormalIntensity = "\x1b[22m";
inline constexpr std::string_view kReset = "\x1b[0m";

// The environment variables that decide the style choice; nullptr when unset.
struct StyleEnv {
  const char* no_color = nullptr;
  const char* clicolor_force = nullptr;
  const char* clicolor = nullptr;
  const char* term = nullptr;
  const char* ci = nullptr;

  [[nodiscard]] static StyleEnv from_process() noexcept;
};

// The style choice for a stream that is (or is not) an interactive terminal.
[[nodiscard]] bool choose_styles(const StyleEnv& env, bool is_terminal) noexcept;

// `text` as one piece without its escape sequences (ECMA-48: ESC, intermediate
// bytes 0x20-0x2F and a final byte 0x30-0x7E; CSI with parameter, intermediate
// and final bytes; OSC, DCS, SOS, PM and APC up to BEL or ESC \) and without
// control bytes other than \t \n \f \r, DEL included. A byte that cannot
// continue a sequence ends it: the sequence so far goes, the byte is handled
// as any other. The end of `text` ends any sequence.
[[nodiscard]] std::string strip(std::string_view text);

// How a cell of the result table shows user text: with stand-ins when
// `stand_ins` (see StyledStream::stand_ins), stripped otherwise, and every tab
// one space either way (a tab would break the frame).
[[nodiscard]] std::string cell_text(std::string_view text, bool stand_ins);

class StyledStream {
 public:
  // Over any sink with a fixed choice; `terminal` tells that the sink is an
  // interactive terminal (tests).
  StyledStream(io::Sink& sink, bool styles, bool terminal = false);
  // Over one output stream of a command line, with its choice.
  explicit StyledStream(const OutputStream& stream)
      : StyledStream(stream.sink, stream.styles, stream.terminal) {}

  // The buffer refers to the sink inside the object, so the object stays put.
  StyledStream(const StyledStream&) = delete;
  StyledStream& operator=(const StyledStream&) = delete;
  ~StyledStream() = default;

  [[nodiscard]] bool styles() const noexcept { return styles_; }
  // Whether the user's text gets stand-ins: with styles, and on a terminal
  // even without them (turning colour off must not let a file move the
  // cursor or rewrite what the tool wrote); stripped otherwise.
  [[nodiscard]] bool stand_ins() const noexcept { return stand_ins_; }

  // The tool's own text: unchanged with styles, stripped (as one piece) without.
  [[nodiscard]] std::expected<void, std::error_code> write(std::string_view text);
  // The user's text (UTF-8): with stand-ins for its control characters when
  // stand_ins(), stripped as a piece of its own otherwise, so a sequence begun
  // in it never reaches the terminal nor swallows the tool's text that follows.
  [[nodiscard]] std::expected<void, std::error_code> write_user(std::string_view text);
  // `text` between `open` and `close` (each a style sequence) when styles are on;
  // the text alone (stripped) when off.
  [[nodiscard]] std::expected<void, std::error_code> write_styled(std::string_view open,
                                                                  std::string_view text,
                                                                  std::string_view close);
  // The same for the user's text (stand-ins as for write_user).
  [[nodiscard]] std::expected<void, std::error_code> write_styled_user(std::string_view open,
                                                                       std::string_view text,
                                                                       std::string_view close);
  [[nodiscard]] std::expected<void, std::error_code> flush();

 private:
  io::BufferedWriter writer_;
  bool styles_;
  bool stand_ins_;
};

}  // namespace trevalo::style
