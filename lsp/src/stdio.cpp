#include "stdio.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace trevalo::lsp {

std::size_t FdSource::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void keep_freed_memory() noexcept {
  // Arrays up to 64 MiB come from the heap (not from fresh mappings), and up
  // to 256 MiB of free heap stay with the process.
  (void)::mallopt(M_MMAP_THRESHOLD, 64 << 20);
  (void)::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

std::optional<std::string> read_small_file(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::size_t>(status.st_size) <= limit) {
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    FdSource source(fd);
    // The file may grow or shrink while read: read to its end, within the limit.
    for (;;) {
      if (filled == bytes.size()) {
        if (bytes.size() >= limit) break;
        bytes.resize(std::min(limit, bytes.size() + 4096));
      }
      const std::size_t got =
          source.read(std::span<char>(bytes.data() + filled, bytes.size() - filled));
      if (got == 0) break;
      filled += got;
    }
    bytes.resize(filled);
    text = std::move(bytes);
  }
  ::close(fd);
  return text;
}

}  // namespace trevalo::lsp
