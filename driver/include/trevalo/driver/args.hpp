// The command line: options, positional paths, the usage text and the
// rejection of a faulty command line.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "trevalo/driver.hpp"
#include "trevalo/platform/options.hpp"
#include "trevalo/platform/style.hpp"

namespace trevalo {

// Ordered: -t raises to Table, -c to Csv; neither lowers.
enum class OutputMode : std::uint8_t { Plain, Table, Csv };

namespace args {

// Why the command line was rejected; ArgumentMissing is the missing program.
using Error = options::Error;

// Asked for -h/--help.
struct HelpRequest {
  friend bool operator==(const HelpRequest&, const HelpRequest&) = default;
};

// A command line answered without a run (the help, or a rejection), with the
// exit status of the answer.
struct Answered {
  int status;
  friend bool operator==(const Answered&, const Answered&) = default;
};

}  // namespace args

struct Args {
  std::optional<std::uint64_t> cores;
  std::string program;  // raw argv bytes
  std::optional<std::string> input;
  bool resolve = false;
  bool comments = false;
  OutputMode output = OutputMode::Plain;

  friend bool operator==(const Args&, const Args&) = default;
};

// The decision on the arguments after the program name, without side effects.
[[nodiscard]] std::variant<Args, args::HelpRequest, args::Error> parse_args(
    std::span<const std::string_view> arguments);

// Reads a whole command line, the name the tool was started by first. Returns
// the Args of a valid command line without a help request; otherwise writes
// the help to `sinks.out` (status 0, or 2 when writing fails) or the error and
// the usage text to `sinks.err` (status 3) and returns that status.
[[nodiscard]] std::variant<Args, args::Answered> parse_or_answer(
    std::span<const std::string_view> command_line, const Sinks& sinks);

// The thirteen-line usage text with `program_name` (argv[0], raw bytes).
[[nodiscard]] std::expected<void, std::error_code> print_usage(style::StyledStream& stream,
                                                               std::string_view program_name);

}  // namespace trevalo
