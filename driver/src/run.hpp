// The run driver: from the accepted command line to the result on standard
// output, or to the error report on standard error. Returns the exit status.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "args.hpp"
#include "io.hpp"
#include "trevalo/vector.hpp"
#include "trevalo/input.hpp"
#include "trevalo/message.hpp"
#include "trevalo/parse.hpp"

namespace trevalo {

// Why an accepted run failed.
struct CliError {
  struct ReadFailed {
    std::string path;  // raw bytes as written on the command line
    std::error_code error;
  };
  struct InvalidInput {
    InputError error;
  };
  struct InvalidProgram {
    std::vector<ParseError> errors;
  };
  struct WriteFailed {
    std::error_code error;
  };
  // Memory ran out during the run (for instance for a core count far beyond
  // the machine's memory).
  struct OutOfMemory {};

  std::variant<ReadFailed, InvalidInput, InvalidProgram, WriteFailed, OutOfMemory> value;

  // The text after "Chyba: " (InvalidProgram has no single text; see report_error);
  // paths and quoted tokens are the user's text.
  [[nodiscard]] Message message_parts() const;
  [[nodiscard]] std::string message() const { return message_parts().text(); }
};

// The plain result line: the values in core order separated by single spaces,
// then a line feed, through an 8192-byte buffer; flushed at the end.
[[nodiscard]] std::expected<void, std::error_code> write_plain(io::Sink& sink, const Vector& result);

// Where one run writes: the result to `out`, the report of a failure to
// `err`, each with its own style choice (styles reach only the table and the
// error headings) and whether it is a terminal: there the user's text in the
// table, the CSV report and the error report shows stand-ins for its control
// characters, whatever the style choice.
struct RunSinks {
  io::Sink& out;
  bool out_styles;
  bool out_terminal;
  io::Sink& err;
  bool err_styles;
  bool err_terminal = false;
};

// One run over texts already in memory: the input and the program parsed with
// the settings of `args` (its paths are not looked at), the machine run, the
// result or the report of the failure written. Returns the exit status (0, 1
// or 2). Memory running out is left to the caller, the only difference
// between the native and the browser build.
[[nodiscard]] int run_texts(const Args& args, std::string_view program_text,
                            std::string input_text, const RunSinks& sinks);

// Runs the tool once on the files named in `args` and returns the exit status
// (0, 1 or 2).
[[nodiscard]] int run(const Args& args);

}  // namespace trevalo
