// Where the bytes of one output stream finally go: a file descriptor in the
// executable, the page's output panel in the browser, memory in tests.
#pragma once

#include <expected>
#include <string_view>
#include <system_error>

namespace trevalo::io {

class Sink {
 public:
  virtual ~Sink() = default;
  // Writes all of `bytes` or fails.
  [[nodiscard]] virtual std::expected<void, std::error_code> write_all(std::string_view bytes) = 0;
};

}  // namespace trevalo::io
