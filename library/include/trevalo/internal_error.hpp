// Broken preconditions: states that no accepted input can reach. They are bugs,
// not user errors, so they stop the process at once with a diagnostic on
// standard error and exit status 101.
#pragma once

#include <string_view>

namespace trevalo {

inline constexpr int kInternalErrorStatus = 101;

// Writes "trevalo: internal error: {message}" and a line feed to standard error,
// then ends the process with status 101. Never returns.
[[noreturn]] void internal_error(std::string_view message) noexcept;

}  // namespace trevalo
