#include "live_input.hpp"

#include "trevalo/driver/run.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo::lsp {
namespace {

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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
    // An escape needs two hex digits: "%41" gives 4 * 16 + 1 = 65, the letter A, while "%4" at the
    // end and "%zz" are kept as they stand.
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 &&
        hex_value(uri[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2])));
      i += 2;
    } else {
      path.push_back(uri[i]);
    }
  }
  // An escaped zero byte would cut the path short in C calls such as stat.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::string input_path_for(std::string_view program_path) {
  const std::size_t slash = program_path.rfind('/');
  const std::size_t dot = program_path.rfind('.');
  // The dot must belong to the last name and not begin it: "a.b/prog" gives "a.b/prog.in" and
  // "dir/.trv" gives "dir/.trv.in".
  const bool has_extension =
      dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
  return std::string(has_extension ? program_path.substr(0, dot) : program_path) + ".in";
}

LiveInput load_input(std::string_view uri, const Settings& settings, const ReadFile& read_file,
                     LiveInput previous, const FindInput& find) {
  LiveInput input;
  const auto program_path = path_of_uri(uri);
  if (program_path && read_file) {
    std::string path = input_path_for(*program_path);
    if (path != *program_path) {
      auto text = read_file(path);
      if (text) {
        if (!previous.path.empty() && previous.path == path && previous.bytes &&
            *previous.bytes == *text) {
          return previous;
        }
        if (find) {
          if (const LiveInput* shared = find(path, *text)) return *shared;
        }
        input.path = std::move(path);
        if (!unicode::is_valid_utf8(*text)) {
          input.problem = "soubor není v kódování UTF-8";
        } else if (auto rows = parse_input(*text, std::nullopt)) {
          input.rows = std::make_shared<const InputRows>(std::move(*rows));
        } else {
          input.problem = rows.error().message();
        }
        input.bytes = std::make_shared<const std::string>(std::move(*text));
        return input;
      }
      if (text.error() != std::errc::no_such_file_or_directory) {
        // There is something by that name, but it cannot be the input (a
        // FIFO, a folder, a file too large): say so, naming it, as the
        // command line would.
        input.problem = CliError{CliError::ReadFailed{.path = path, .error = text.error()}}.message(
            CliError::Reasons::AllCzech);
        input.path = std::move(path);
        input.unreadable = true;
        return input;
      }
    }
  }
  if (settings.cores) {
    input.rows = std::make_shared<const InputRows>(InputRows{.rows = {}, .cores = *settings.cores});
  }
  return input;
}

}  // namespace trevalo::lsp
