#include <csignal>

#include "ukol.hpp"

int main(int argc, char** argv) {
  // A closed pipe must become a write error, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  return trevalo::ukol::run_ukol(argc, argv);
}
