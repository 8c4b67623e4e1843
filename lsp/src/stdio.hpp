// The server's connection to its process: messages on standard input and
// output, its log on standard error, and reading the input files beside
// programs (through the driver's file reading). POSIX descriptors, no stdio
// buffering.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "transport.hpp"

namespace trevalo::lsp {

// A file descriptor as a byte source (retrying EINTR; an error ends the
// stream). While no byte comes, `idle` runs every `idle_ms` milliseconds.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd, std::function<void()> idle = nullptr, int idle_ms = 500) noexcept
      : fd_(fd), idle_(std::move(idle)), idle_ms_(idle_ms) {}
  [[nodiscard]] std::size_t read(std::span<char> buffer) override;
  // True when a read would not wait (bytes, the end of the stream, or an error).
  [[nodiscard]] bool ready() const noexcept;

 private:
  int fd_;
  std::function<void()> idle_;
  int idle_ms_;
};

// Has the allocator keep freed memory for reuse instead of handing it back
// to the system. Each keystroke's live values allocate every result anew
// (tens of megabytes for 10^5 cores); with the defaults each array is fresh
// pages again, and their page faults cost thirty times the arithmetic.
void keep_freed_memory() noexcept;

// The whole regular file at `path`, at most `limit` bytes, opened without
// blocking (the input beside a program may be a FIFO), or why not.
[[nodiscard]] std::expected<std::string, std::error_code> read_input_file(const std::string& path,
                                                                          std::size_t limit);

// Creates the file at `path` with `text`, unless something is there already
// (then it is left alone and the error is EEXIST); a link at `path` is not followed.
[[nodiscard]] std::expected<void, std::error_code> create_new_file(const std::string& path,
                                                                   std::string_view text);

// The URI of the guide where installation puts it beside this executable
// (bin/../share/doc/trevalo/jazyk.md), or empty when it is not there (a
// build tree).
[[nodiscard]] std::string installed_guide();

}  // namespace trevalo::lsp
