#include "trevalo/internal_error.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace trevalo {

void internal_error(std::string_view message) noexcept {
  std::string line = "trevalo: internal error: ";
  line.append(message);
  line.push_back('\n');
  // Best effort: nothing can be done if standard error is gone too.
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) break;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  std::_Exit(kInternalErrorStatus);
}

}  // namespace trevalo
