#include "stdio.hpp"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>

#include "trevalo/platform/io.hpp"

namespace trevalo::lsp {

std::size_t FdSource::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

void keep_freed_memory() noexcept {
  // Arrays up to 64 MiB come from the heap (not from fresh mappings), and up
  // to 256 MiB of free heap stay with the process.
  (void)::mallopt(M_MMAP_THRESHOLD, 64 << 20);
  (void)::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

std::expected<std::string, std::error_code> read_input_file(const std::string& path,
                                                            std::size_t limit) {
  // UTF-8 is judged by the caller, which keeps the bytes of a faulty file
  // so as not to read it again on every keystroke.
  return io::read_file(path, io::ReadOptions{.utf8 = false, .regular_only = true, .max_bytes = limit});
}

}  // namespace trevalo::lsp
