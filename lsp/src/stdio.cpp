#include "stdio.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "guide_links.hpp"
#include "trevalo/platform/io.hpp"

namespace trevalo::lsp {

std::size_t FdSource::read(std::span<char> buffer) {
  while (idle_) {
    pollfd wanted{.fd = fd_, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&wanted, 1, idle_ms_);
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;  // bytes, the end, or an error for read
    if (ready == 0) idle_();
  }
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool FdSource::ready() const noexcept {
  pollfd wanted{.fd = fd_, .events = POLLIN, .revents = 0};
  return ::poll(&wanted, 1, 0) > 0;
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
  return io::read_file(path,
                       io::ReadOptions{.utf8 = false, .regular_only = true, .max_bytes = limit});
}

std::expected<void, std::error_code> create_new_file(const std::string& path,
                                                     std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  io::FdSink sink(fd);
  auto written = sink.write_all(text);
  if (::close(fd) != 0 && written) {
    written = std::unexpected(std::error_code(errno, std::system_category()));
  }
  // A half-written input would be read as the user's: none is better.
  if (!written) ::unlink(path.c_str());
  return written;
}

std::string installed_guide() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path guide =
      (self.parent_path() / TREVALO_GUIDE_FROM_BIN).lexically_normal();
  if (!std::filesystem::is_regular_file(guide, error)) return {};
  return file_uri(guide.string());
}

}  // namespace trevalo::lsp
