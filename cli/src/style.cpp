#include "style.hpp"

#include <unistd.h>

#include <cstdlib>

namespace trevalo::style {
namespace {

// Where the stripper stands inside an escape sequence. ESC starts a new
// sequence from any state (which also makes ESC \ end an OSC or string), a
// line feed ends an unterminated OSC or string (and is kept), and
// CAN and SUB cancel one.
enum StripState : std::uint8_t {
  kGround,
  kEscape,           // after ESC
  kEscIntermediate,  // ESC and intermediate bytes, waiting for the final byte
  kCsi,              // ESC [ parameters and intermediates, waiting for the final byte
  kOsc,              // ESC ] ... ended by BEL or ESC backslash
  kString,           // ESC P, X, ^ or _ ... ended by ESC backslash
};

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1a;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kDel = 0x7f;

// The layout controls that survive stripping.
constexpr bool is_kept_control(unsigned char byte) noexcept {
  return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

// Advances the state by one byte and tells whether the byte is kept.
constexpr bool strip_step(std::uint8_t& state, unsigned char byte) noexcept {
  if (byte == kEsc) {
    state = kEscape;
    return false;
  }
  if (byte == kCan || byte == kSub) {
    state = kGround;
    return false;
  }
  switch (state) {
    case kGround:
      return byte < 0x20 ? is_kept_control(byte) : byte != kDel;
    case kOsc:
    case kString:
      // A line feed ends an unterminated string sequence and stays: user text
      // with a stray ESC ] must not swallow the rest of a report.
      if (byte == '\n') {
        state = kGround;
        return true;
      }
      if (state == kOsc && byte == kBel) {
        state = kGround;
      }
      return false;
    default:
      break;
  }
  // Inside ESC or CSI: a layout control breaks the sequence off and stays in
  // the text; other controls, DEL and non-ASCII bytes are dropped.
  if (byte < 0x20) {
    if (is_kept_control(byte)) {
      state = kGround;
      return true;
    }
    return false;
  }
  if (byte >= kDel) {
    return false;
  }
  switch (state) {
    case kEscape:
      if (byte <= 0x2f) {
        state = kEscIntermediate;
      } else if (byte == '[') {
        state = kCsi;
      } else if (byte == ']') {
        state = kOsc;
      } else if (byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        state = kString;
      } else {
        state = kGround;
      }
      break;
    case kEscIntermediate:
      if (byte >= 0x30) {
        state = kGround;
      }
      break;
    case kCsi:
      if (byte >= 0x40) {
        state = kGround;
      }
      break;
    default:
      break;
  }
  return false;
}

// Calls `emit` with each run of kept bytes of `text`, in order, until it
// returns false.
template <typename Emit>
bool strip_runs(std::string_view text, std::uint8_t& state, Emit&& emit) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (state == kGround) {
      // Fast path: printable bytes outside a sequence are always kept.
      while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == kDel) break;
        ++i;
      }
      if (i == text.size()) break;
    }
    if (!strip_step(state, static_cast<unsigned char>(text[i]))) {
      if (i > run_start && !emit(text.substr(run_start, i - run_start))) {
        return false;
      }
      run_start = i + 1;
    }
  }
  return run_start >= text.size() || emit(text.substr(run_start));
}

bool set(const char* value) noexcept {
  return value != nullptr;
}
bool set_and_not_empty(const char* value) noexcept {
  return value != nullptr && *value != '\0';
}
bool equals(const char* value, std::string_view expected) noexcept {
  return value != nullptr && std::string_view(value) == expected;
}

}  // namespace

StyleEnv StyleEnv::from_process() noexcept {
  return StyleEnv{
      .no_color = std::getenv("NO_COLOR"),
      .clicolor_force = std::getenv("CLICOLOR_FORCE"),
      .clicolor = std::getenv("CLICOLOR"),
      .term = std::getenv("TERM"),
      .ci = std::getenv("CI"),
  };
}

bool choose_styles(const StyleEnv& env, bool is_terminal) noexcept {
  if (set_and_not_empty(env.no_color)) {
    return false;
  }
  if (set_and_not_empty(env.clicolor_force)) {
    return true;
  }
  if (equals(env.clicolor, "0")) {
    return false;
  }
  if (!is_terminal) {
    return false;
  }
  if (equals(env.term, "dumb")) {
    // A dumb terminal gets styles only when asked for; CLICOLOR=0 is already out.
    return set(env.clicolor) || set(env.ci);
  }
  return true;
}

std::string strip(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::uint8_t state = kGround;
  strip_runs(text, state, [&](std::string_view run) {
    result.append(run);
    return true;
  });
  return result;
}

StyledStream StyledStream::open_stdout() {
  return StyledStream(STDOUT_FILENO,
                      choose_styles(StyleEnv::from_process(), ::isatty(STDOUT_FILENO) == 1));
}

StyledStream StyledStream::open_stderr() {
  return StyledStream(STDERR_FILENO,
                      choose_styles(StyleEnv::from_process(), ::isatty(STDERR_FILENO) == 1));
}

StyledStream::StyledStream(io::Sink& sink, bool styles) : writer_(sink), styles_(styles) {}

StyledStream::StyledStream(int fd, bool styles)
    : fd_sink_(fd), writer_(fd_sink_), styles_(styles) {}

std::expected<void, std::error_code> StyledStream::write(std::string_view text) {
  if (styles_) {
    return writer_.write(text);
  }
  // Starting with an empty write reports an earlier failure even when
  // nothing of `text` survives stripping.
  std::expected<void, std::error_code> result = writer_.write(std::string_view());
  if (result) {
    strip_runs(text, strip_state_, [&](std::string_view run) {
      result = writer_.write(run);
      return result.has_value();
    });
  }
  return result;
}

std::expected<void, std::error_code> StyledStream::write_styled(std::string_view open,
                                                                std::string_view text,
                                                                std::string_view close) {
  if (!styles_) {
    return write(text);
  }
  if (auto result = writer_.write(open); !result) {
    return result;
  }
  if (auto result = writer_.write(text); !result) {
    return result;
  }
  return writer_.write(close);
}

std::expected<void, std::error_code> StyledStream::flush() {
  return writer_.flush();
}

}  // namespace trevalo::style
