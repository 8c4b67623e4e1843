// The command-line driver: the words of a command line in, the result or the
// report of a failure on two output streams, the exit status out. The
// executable hands it the process's own streams and file system, the browser
// module the page's output panels and the texts the page holds.
#pragma once

#include <span>
#include <string_view>

#include "trevalo/platform/streams.hpp"

namespace trevalo {

// The process's standard output and standard error, each with the style
// choice its terminal and the environment variables make, and its file system.
[[nodiscard]] Sinks process_sinks();

// Runs the tool on a command line, the name it was started by first (the
// usage text shows it; without one it shows "trevalo"): writes the help, or
// rejects a faulty command line with the usage text, or reads the files it
// names and runs the program. Returns the exit status.
[[nodiscard]] int run_command_line(std::span<const std::string_view> arguments, const Sinks& sinks);

// What the tool reports when memory runs out, for a front end whose run ended
// for want of memory before it could say so; returns the exit status.
[[nodiscard]] int report_out_of_memory(const Sinks& sinks);

}  // namespace trevalo
