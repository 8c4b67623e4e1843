// The input that a program's live values are computed from: the file
// "name.in" beside "name.trv" (the convention of the shipped examples), or,
// without such a file, a core count from the client's settings.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "document.hpp"

namespace trevalo::lsp {

// Reads a whole file: its bytes, or why not (ENOENT: there is no such file).
using ReadFile =
    std::function<std::expected<std::string, std::error_code>(const std::string& path)>;

// The file system path of a "file:" URI (percent escapes decoded), or nullopt.
[[nodiscard]] std::optional<std::string> path_of_uri(std::string_view uri);

// "dir/name.trv" → "dir/name.in"; a name without an extension gets ".in".
[[nodiscard]] std::string input_path_for(std::string_view program_path);

// An input already loaded for another program from file `path` with bytes
// `bytes`, or nullptr.
using FindInput = std::function<const LiveInput*(const std::string& path, std::string_view bytes)>;

// Reads and checks the input beside the program at `uri`. `previous` is what
// the last call gave for the same program: it is given back whole when the
// file's bytes have not changed since; so is what `find` finds.
[[nodiscard]] LiveInput load_input(std::string_view uri, const Settings& settings,
                                   const ReadFile& read_file, LiveInput previous = {},
                                   const FindInput& find = nullptr);

}  // namespace trevalo::lsp
