// Runs the real trevalo binary in a fresh temporary directory with a clean,
// pinned environment and captures its exit status, standard output and
// standard error byte for byte.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

enum class Stream {
  Pipe,        // captured through a pipe (not a terminal)
  Pty,         // a pseudo-terminal in raw mode (so no line-ending translation)
  ClosedPipe,  // a pipe whose reader is already gone
  DevFull,     // /dev/full
};

struct Invocation {
  std::vector<std::string> args{};                           // after argv[0]
  std::map<std::string, std::string> env{};                  // added to PATH and LANG=C.UTF-8
  std::vector<std::pair<std::string, std::string>> files{};  // name, content (created in cwd)
  Stream out = Stream::Pipe;
  Stream err = Stream::Pipe;
  std::optional<std::string> argv0{};  // default "trevalo"
};

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs the binary; a hang longer than 20 s kills it and fails the test.
[[nodiscard]] Result run(const Invocation& invocation);

// One run with its expected status and exact output.
struct Case {
  const char* name;
  Invocation invocation;
  int status;
  std::string out;
  std::string err;
};

// Runs the case and checks status, standard output and standard error.
void expect_case(const Case& c);

// Reads a file of the source tree (examples/, tests/e2e/data/).
[[nodiscard]] std::string source_file(const std::string& relative_path);

// The shipped examples: NAME of every examples/NAME.trv, in name order.
[[nodiscard]] std::vector<std::string> example_names();

// Whether examples/NAME.EXTENSION exists (an input file, an options file).
[[nodiscard]] bool example_has(const std::string& name, const std::string& extension);

// True when the tests run as root (permission tests then skip themselves).
[[nodiscard]] bool running_as_root();

}  // namespace e2e
