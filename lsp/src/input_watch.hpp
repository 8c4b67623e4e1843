// Following the input file beside a program while it is open: the file's
// stamp, compared on each request when the client cannot watch files for
// the server.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trevalo::lsp {

// What changes when a file is written or replaced.
struct FileStamp {
  std::int64_t modified_ns = 0;
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at `path`; nullopt when there is none.
using StampFile = std::function<std::optional<FileStamp>(const std::string& path)>;

// The stamp from the file system (stat does not open the file, so a FIFO does not block it).
[[nodiscard]] std::optional<FileStamp> stamp_of(const std::string& path);

// The path of the input file beside the program at `uri`, if it has one.
[[nodiscard]] std::optional<std::string> input_path_of(std::string_view uri);

}  // namespace trevalo::lsp
