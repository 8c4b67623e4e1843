#include <csignal>

#include "args.hpp"
#include "run.hpp"

int main(int argc, char** argv) {
  // A closed pipe must become an error value ("roura přerušena"), not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const trevalo::Args args = trevalo::Args::parse_or_exit(argc, argv);
  return trevalo::run(args);
}
