// The run driver: from the accepted command line to the result on standard
// output, or to the error report on standard error. Returns the exit status.
#pragma once

#include <expected>
#include <string>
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

// Runs the tool once and returns the exit status (0, 1 or 2).
[[nodiscard]] int run(const Args& args);

}  // namespace trevalo
