// The command-line driver: the words of a command line in, the result or the
// report of a failure on two output streams, the exit status out. The
// executable hands it the process's own streams and file system, the browser
// module the page's output panels and the texts the page holds.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "trevalo/sink.hpp"

namespace trevalo {

// One output stream of the tool.
struct OutputStream {
  io::Sink& sink;
  // The style choice: whether bold, red and the like reach the stream.
  bool styles;
  // An interactive terminal: the user's text in the table, the CSV report and
  // the error report gets stand-ins for its control characters, whatever the
  // style choice.
  bool terminal;
};

// The files a command line names.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // The whole file at `path` (the argument's bytes as given) as UTF-8 text,
  // or why it could not be read: an errno value (a file that is not there is
  // std::errc::no_such_file_or_directory), or the driver's own code for a
  // file that is no UTF-8 text.
  [[nodiscard]] virtual std::expected<std::string, std::error_code> read(
      const std::string& path) = 0;
};

// What one command line writes to and reads from.
struct Sinks {
  OutputStream out;
  OutputStream err;
  FileReader& files;
};

// The process's standard output and standard error, each with the style
// choice its terminal and the environment variables make, and its file system.
[[nodiscard]] Sinks process_sinks();

// Runs the tool on a command line, the name it was started by first (the
// usage text shows it; without one it shows "trevalo"): writes the help, or
// rejects a faulty command line with the usage text, or reads the files it
// names and runs the program. Returns the exit status.
[[nodiscard]] int run_command_line(std::span<const std::string_view> arguments,
                                   const Sinks& sinks);

// What the tool reports when memory runs out, for a front end whose run ended
// for want of memory before it could say so; returns the exit status.
[[nodiscard]] int report_out_of_memory(const Sinks& sinks);

}  // namespace trevalo
