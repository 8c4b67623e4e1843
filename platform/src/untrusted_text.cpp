#include "trevalo/platform/untrusted_text.hpp"

#include "trevalo/platform/text.hpp"

namespace trevalo::untrusted {
namespace {

constexpr unsigned char kDel = 0x7f;

// The stand-ins of control characters, as UTF-8.
constexpr std::string_view kDeleteStandIn = "\xe2\x90\xa1";  // U+2421
constexpr std::string_view kC1StandIn = "\xef\xbf\xbd";      // U+FFFD

// How line feeds and tabs are shown.
struct Rules {
  bool line_feed = false;  // a stand-in for line feeds too
  bool tab_as_space = false;
};

// The length of the control character at `pos` that gets a stand-in (a C0
// control other than line feed unless `line_feed`, DEL, or a C1 control,
// which UTF-8 writes as C2 80 ... C2 9F), or 0 when there is none there.
std::size_t control_length(std::string_view text, std::size_t pos, bool line_feed) noexcept {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if ((byte < 0x20 && (byte != '\n' || line_feed)) || byte == kDel) {
    return 1;
  }
  if (byte == 0xc2 && pos + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if (next >= 0x80 && next <= 0x9f) {
      return 2;
    }
  }
  return 0;
}

std::string with_rules(std::string_view text, Rules rules) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t length = control_length(text, i, rules.line_feed);
    if (length == 0) {
      continue;
    }
    out.append(text.substr(run_start, i - run_start));
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\t' && rules.tab_as_space) {
      out.push_back(' ');
    } else if (byte < 0x20) {
      // U+2400 + code: E2 90 80+code.
      out.append("\xe2\x90");
      out.push_back(static_cast<char>(0x80 + byte));
    } else if (byte == kDel) {
      out.append(kDeleteStandIn);
    } else {
      out.append(kC1StandIn);
    }
    i += length - 1;
    run_start = i + 1;
  }
  out.append(text.substr(run_start));
  return out;
}

}  // namespace

std::string with_stand_ins(std::string_view text) {
  return with_rules(text, {});
}

std::string with_stand_ins_tabs_as_spaces(std::string_view text) {
  return with_rules(text, {.line_feed = false, .tab_as_space = true});
}

bool shown_unchanged(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Printable ASCII, the bulk of any text, is decided by one comparison.
    if (static_cast<unsigned char>(text[i]) - 0x20U < 0x5fU) {
      continue;
    }
    if (control_length(text, i, false) > 0) {
      return false;
    }
  }
  return true;
}

std::string shown(std::string_view bytes) {
  if (text::is_valid_utf8(bytes)) {
    return with_rules(bytes, {});
  }
  return with_rules(text::to_lossy_utf8(bytes), {});
}

std::string shown_line(std::string_view bytes) {
  const Rules rules{.line_feed = true, .tab_as_space = false};
  if (text::is_valid_utf8(bytes)) {
    return with_rules(bytes, rules);
  }
  return with_rules(text::to_lossy_utf8(bytes), rules);
}

}  // namespace trevalo::untrusted
