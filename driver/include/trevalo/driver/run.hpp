// The run driver: from the accepted command line to the result on standard
// output, or to the error report on standard error. Returns the exit status.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "trevalo/driver.hpp"
#include "trevalo/driver/args.hpp"
#include "trevalo/input.hpp"
#include "trevalo/message.hpp"
#include "trevalo/parse.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/vector.hpp"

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
    // Those not reported yet: a run reports each on the error stream as the
    // parse finds it, and gives none here.
    std::vector<ParseError> errors;
  };
  struct WriteFailed {
    std::error_code error;
  };
  // Memory ran out during the run (for instance for a core count far beyond
  // the machine's memory).
  struct OutOfMemory {};

  std::variant<ReadFailed, InvalidInput, InvalidProgram, WriteFailed, OutOfMemory> value;

  // How I/O errors are worded: as trevalo words them (kinds it does not name
  // in the system's own words), or all in Czech, as the tools beside it
  // (the language server) say what trevalo would say.
  enum class Reasons : bool { Trevalo, AllCzech };

  // The text after "Chyba: " (InvalidProgram has no single text; see report_error);
  // paths and quoted tokens are the user's text.
  [[nodiscard]] Message message_parts(Reasons reasons = Reasons::Trevalo) const;
  [[nodiscard]] std::string message(Reasons reasons = Reasons::Trevalo) const {
    return message_parts(reasons).text();
  }
};

// The plain result line: the values in core order separated by single spaces,
// then a line feed, through an 8192-byte buffer; flushed at the end.
[[nodiscard]] std::expected<void, std::error_code> write_plain(io::Sink& sink,
                                                               const Vector& result);

// The texts a run of `args` reads: the program file, and the input file if
// one is named (an empty text otherwise).
struct RunTexts {
  std::string program;
  std::string input;
};
[[nodiscard]] std::expected<RunTexts, CliError> read_texts(const Args& args, FileReader& files);

// Reads the files named in `args` and runs the tool once on them: the input
// and the program parsed with the settings of `args`, the machine run, the
// result written to `sinks.out` or the report of the failure to `sinks.err`
// (styles reach only the table and the error headings; a CSV report on a
// terminal shows stand-ins for control characters). Returns the exit status
// (0, 1 or 2). Memory running out is left to the caller.
[[nodiscard]] int run(const Args& args, const Sinks& sinks);

// The report of `failure` on `err`; returns its exit status (1 or 2).
int report(const CliError& failure, const OutputStream& err);

}  // namespace trevalo
