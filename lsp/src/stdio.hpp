// The server's connection to its process: messages on standard input and
// output, its log on standard error, and reading the input files beside
// programs. POSIX descriptors, no stdio buffering.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "transport.hpp"

namespace trevalo::lsp {

// A file descriptor as a byte source (retrying EINTR; an error ends the stream).
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) noexcept : fd_(fd) {}
  [[nodiscard]] std::size_t read(std::span<char> buffer) override;

 private:
  int fd_;
};

// Writes all of `bytes` to `fd`; false when the other end is gone.
[[nodiscard]] bool write_all(int fd, std::string_view bytes) noexcept;

// Has the allocator keep freed memory for reuse instead of handing it back
// to the system. Each keystroke's live values allocate every result anew
// (tens of megabytes for 10^5 cores); with the defaults each array is fresh
// pages again, and their page faults cost thirty times the arithmetic.
void keep_freed_memory() noexcept;

// The whole regular file at `path`, or nullopt (missing, unreadable, not a
// regular file, or larger than `limit` bytes).
[[nodiscard]] std::optional<std::string> read_small_file(const std::string& path,
                                                         std::size_t limit);

}  // namespace trevalo::lsp
