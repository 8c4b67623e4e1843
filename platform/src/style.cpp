#include "trevalo/platform/style.hpp"

#include <algorithm>
#include <cstdlib>

#include "trevalo/platform/untrusted_text.hpp"

namespace trevalo::style {
namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kDel = 0x7f;

// The layout controls that survive stripping.
constexpr bool is_kept_control(unsigned char byte) noexcept {
  return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

constexpr bool in(unsigned char byte, unsigned char low, unsigned char high) noexcept {
  return byte >= low && byte <= high;
}

// The end of the escape sequence whose ESC stands at `pos`: one past its last
// byte, or the position of the byte that cannot continue it (that byte is not
// part of the sequence and is handled on its own).
std::size_t sequence_end(std::string_view text, std::size_t pos) noexcept {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t next = pos + 1;
  if (next == text.size()) {
    return next;
  }
  const unsigned char kind = at(next);
  if (kind == '[') {
    // CSI: parameter and intermediate bytes, then one final byte.
    for (++next; next < text.size(); ++next) {
      if (in(at(next), 0x40, 0x7e)) {
        return next + 1;
      }
      if (!in(at(next), 0x20, 0x3f)) {
        return next;
      }
    }
    return next;
  }
  if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
    // A control string up to BEL, or up to ESC: an ESC begins a sequence of
    // its own, so ESC \ (the string terminator) goes as a two-byte sequence.
    for (++next; next < text.size(); ++next) {
      const unsigned char byte = at(next);
      if (byte == kBel) {
        return next + 1;
      }
      if (byte == kEsc || byte < 0x20 || byte == kDel) {
        return next;
      }
    }
    return next;
  }
  // ESC, intermediate bytes, one final byte.
  for (; next < text.size(); ++next) {
    if (in(at(next), 0x30, 0x7e)) {
      return next + 1;
    }
    if (!in(at(next), 0x20, 0x2f)) {
      return next;
    }
  }
  return next;
}

// Calls `emit` with each run of kept bytes of `text`, in order, until it
// returns false; returns false when `emit` did.
template <typename Emit>
bool strip_runs(std::string_view text, Emit&& emit) {
  std::size_t run_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte >= 0x20 && byte != kDel) || is_kept_control(byte)) {
      ++i;
      continue;
    }
    if (i > run_start && !emit(text.substr(run_start, i - run_start))) {
      return false;
    }
    i = byte == kEsc ? sequence_end(text, i) : i + 1;
    run_start = i;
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
  strip_runs(text, [&](std::string_view run) {
    result.append(run);
    return true;
  });
  return result;
}

std::string cell_text(std::string_view text, bool stand_ins) {
  if (stand_ins) {
    return untrusted::with_stand_ins_tabs_as_spaces(text);
  }
  std::string result = strip(text);
  std::ranges::replace(result, '\t', ' ');
  return result;
}

StyledStream::StyledStream(io::Sink& sink, bool styles, bool terminal)
    : writer_(sink), styles_(styles), stand_ins_(styles || terminal) {}

std::expected<void, std::error_code> StyledStream::write(std::string_view text) {
  if (styles_) {
    return writer_.write(text);
  }
  // Starting with an empty write reports an earlier failure even when
  // nothing of `text` survives stripping.
  std::expected<void, std::error_code> result = writer_.write(std::string_view());
  if (result) {
    strip_runs(text, [&](std::string_view run) {
      result = writer_.write(run);
      return result.has_value();
    });
  }
  return result;
}

std::expected<void, std::error_code> StyledStream::write_user(std::string_view text) {
  if (!stand_ins_ || untrusted::shown_unchanged(text)) {
    return write(text);
  }
  // Stand-ins are printable, so stripping (without styles) would keep them all.
  return writer_.write(untrusted::with_stand_ins(text));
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

std::expected<void, std::error_code> StyledStream::write_styled_user(std::string_view open,
                                                                     std::string_view text,
                                                                     std::string_view close) {
  if (!stand_ins_ || untrusted::shown_unchanged(text)) {
    return write_styled(open, text, close);
  }
  return write_styled(open, untrusted::with_stand_ins(text), close);
}

std::expected<void, std::error_code> StyledStream::flush() {
  return writer_.flush();
}

}  // namespace trevalo::style
