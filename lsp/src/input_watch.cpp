#include "input_watch.hpp"

#include <sys/stat.h>

#include "live_input.hpp"

namespace trevalo::lsp {

std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileStamp{
      .modified_ns = std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec,
      .size = static_cast<std::uint64_t>(status.st_size),
      .inode = static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<std::string> input_path_of(std::string_view uri) {
  const auto program = path_of_uri(uri);
  if (!program) return std::nullopt;
  std::string input = input_path_for(*program);
  // A program that is itself called "x.in" maps to its own path, so it has no input beside it.
  if (input == *program) return std::nullopt;
  return input;
}

}  // namespace trevalo::lsp
