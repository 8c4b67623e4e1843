// The output streams and the file reader a front end hands to the tools: the
// process's own on the command line, the page's panels and texts in the
// browser, strings in tests.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "trevalo/platform/sink.hpp"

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
  // std::errc::no_such_file_or_directory), or the platform's own code for a
  // file that is no UTF-8 text.
  [[nodiscard]] virtual std::expected<std::string, std::error_code> read(
      const std::string& path) = 0;
  // The same file handed to `take` in pieces of whole lines (the last piece
  // may end without a line feed), until `take` returns false or the text
  // ends; or why it could not be read, as read() says. A reader that holds
  // its texts elsewhere (the page's) saves the room of the whole text; by
  // default the text is read whole and is one piece.
  [[nodiscard]] virtual std::expected<void, std::error_code> read_lines(
      const std::string& path, const std::function<bool(std::string_view)>& take) {
    auto text = read(path);
    if (!text) return std::unexpected(text.error());
    take(*text);
    return {};
  }
};

// What one command line writes to and reads from.
struct Sinks {
  OutputStream out;
  OutputStream err;
  FileReader& files;
};

}  // namespace trevalo
