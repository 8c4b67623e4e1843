#include <csignal>

#include "trevalo/driver.hpp"

int main(int argc, char** argv) {
  // A closed pipe must become an error value ("roura přerušena"), not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  return trevalo::run_command_line(argc, argv);
}
