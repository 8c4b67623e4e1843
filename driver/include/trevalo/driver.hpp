// The command-line driver: the words of a command line in, the result or the
// report of a failure on standard output and standard error, the exit status
// out. The executable and every other front end that takes a command line go
// through here.
#pragma once

namespace trevalo {

// Runs the tool on `argv` as the process's command line and returns the exit
// status; a faulty command line or a help request end the process with theirs.
[[nodiscard]] int run_command_line(int argc, char** argv);

}  // namespace trevalo
