// What the platform's file code shares: errno as an error code, and a file
// descriptor closed whichever way its use ends.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <expected>
#include <system_error>

namespace trevalo::io {

[[nodiscard]] inline std::error_code last_errno() noexcept {
  return {errno, std::system_category()};
}

// Closes the descriptor when its use is over, whichever way it ends.
class FdGuard {
 public:
  explicit FdGuard(int fd) noexcept : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  // Closes now, reporting what close reports (a deferred write error).
  [[nodiscard]] std::expected<void, std::error_code> close() noexcept {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(last_errno());
    return {};
  }

 private:
  int fd_;
};

}  // namespace trevalo::io
