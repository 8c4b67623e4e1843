#include "trevalo/driver.hpp"

#include "args.hpp"
#include "run.hpp"

namespace trevalo {

int run_command_line(int argc, char** argv) {
  const Args args = Args::parse_or_exit(argc, argv);
  return run(args);
}

}  // namespace trevalo
