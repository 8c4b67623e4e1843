#include "live_input.hpp"

#include <cstdint>

namespace trevalo::lsp {
namespace {

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 1;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<std::uint8_t>(text[i + k]);
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::string> path_of_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // "file://host/path": only the local host (empty or "localhost") is ours.
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  uri.remove_prefix(slash);
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 &&
        hex_value(uri[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2])));
      i += 2;
    } else {
      path.push_back(uri[i]);
    }
  }
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::string input_path_for(std::string_view program_path) {
  const std::size_t slash = program_path.rfind('/');
  const std::size_t dot = program_path.rfind('.');
  const bool has_extension =
      dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
  return std::string(has_extension ? program_path.substr(0, dot) : program_path) + ".in";
}

LiveInput load_input(std::string_view uri, const Settings& settings, const ReadFile& read_file,
                     LiveInput previous) {
  LiveInput input;
  const auto program_path = path_of_uri(uri);
  if (program_path && read_file) {
    std::string path = input_path_for(*program_path);
    if (path != *program_path) {
      if (auto text = read_file(path)) {
        if (!previous.path.empty() && previous.path == path && previous.bytes == *text) {
          return previous;
        }
        input.path = std::move(path);
        if (!is_valid_utf8(*text)) {
          input.problem = "soubor není v kódování UTF-8";
        } else if (auto rows = parse_input(*text, std::nullopt)) {
          input.rows = std::move(*rows);
        } else {
          input.problem = rows.error().message();
        }
        input.bytes = std::move(*text);
        return input;
      }
    }
  }
  if (settings.cores) input.rows = InputRows{.rows = {}, .cores = *settings.cores};
  return input;
}

}  // namespace trevalo::lsp
