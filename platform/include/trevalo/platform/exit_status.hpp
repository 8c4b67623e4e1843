// The exit statuses of the tool, for scripts that grade runs.
#pragma once

namespace trevalo::exit_status {

inline constexpr int kSuccess = 0;          // the run (or the help) succeeded
inline constexpr int kProgramRejected = 1;  // the parser rejected the program
inline constexpr int kRunFailed = 2;        // a file, the input or the output failed
inline constexpr int kUsage = 3;            // the command line was rejected
inline constexpr int kInternal = 101;       // a broken precondition (a bug)

}  // namespace trevalo::exit_status
