#include <csignal>
#include <new>
#include <string_view>
#include <vector>

#include "trevalo/driver.hpp"

int main(int argc, char** argv) {
  // A closed pipe must become an error value ("roura přerušena"), not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const trevalo::Sinks sinks = trevalo::process_sinks();
  try {
    const std::vector<std::string_view> arguments(argv, argv + argc);
    return trevalo::run_command_line(arguments, sinks);
  } catch (const std::bad_alloc&) {
    return trevalo::report_out_of_memory(sinks);
  }
}
