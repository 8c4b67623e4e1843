// The styled terminal stream: text styles as ECMA-48 SGR sequences, and a
// stream on standard output or standard error that decides once, when opened,
// whether styles reach it. Without styles it strips escape sequences and
// control bytes (tab, line feed, form feed and carriage return stay) from
// everything written through it, user text included.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

#include "io.hpp"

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

// Removes escape sequences and control bytes (except \t \n \f \r) and DEL.
[[nodiscard]] std::string strip(std::string_view text);

class StyledStream {
 public:
  // On standard output or standard error, with the style choice made now.
  [[nodiscard]] static StyledStream open_stdout();
  [[nodiscard]] static StyledStream open_stderr();

  // Over any sink with a fixed choice (tests).
  StyledStream(io::Sink& sink, bool styles);

  // The buffer refers to the sink inside the object, so the object stays put.
  StyledStream(const StyledStream&) = delete;
  StyledStream& operator=(const StyledStream&) = delete;
  ~StyledStream() = default;

  [[nodiscard]] bool styles() const noexcept { return styles_; }

  // Text passes unchanged with styles, stripped without.
  [[nodiscard]] std::expected<void, std::error_code> write(std::string_view text);
  // `text` between `open` and `close` (each a style sequence) when styles are on;
  // the text alone (stripped) when off.
  [[nodiscard]] std::expected<void, std::error_code> write_styled(std::string_view open,
                                                                  std::string_view text,
                                                                  std::string_view close);
  [[nodiscard]] std::expected<void, std::error_code> flush();

 private:
  StyledStream(int fd, bool styles);

  io::FdSink fd_sink_{-1};
  io::BufferedWriter writer_;
  bool styles_;
  // Escape-sequence state carried across writes, so a sequence split between
  // two writes is still removed whole.
  std::uint8_t strip_state_ = 0;
};

}  // namespace trevalo::style
