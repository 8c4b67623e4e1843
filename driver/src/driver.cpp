#include "trevalo/driver.hpp"

#include <unistd.h>

#include <new>
#include <stdexcept>
#include <variant>

#include "trevalo/driver/args.hpp"
#include "trevalo/driver/run.hpp"
#include "trevalo/platform/exit_status.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/style.hpp"

namespace trevalo {

namespace {

// The file system, each file read whole and checked to be UTF-8.
class SystemFiles final : public FileReader {
 public:
  [[nodiscard]] std::expected<std::string, std::error_code> read(const std::string& path) override {
    return io::read_text_file(path);
  }
};

}  // namespace

Sinks process_sinks() {
  static io::FdSink out(STDOUT_FILENO);
  static io::FdSink err(STDERR_FILENO);
  static SystemFiles files;
  const style::StyleEnv env = style::StyleEnv::from_process();
  const bool out_terminal = ::isatty(STDOUT_FILENO) == 1;
  const bool err_terminal = ::isatty(STDERR_FILENO) == 1;
  return Sinks{
      .out = {.sink = out,
              .styles = style::choose_styles(env, out_terminal),
              .terminal = out_terminal},
      .err = {.sink = err,
              .styles = style::choose_styles(env, err_terminal),
              .terminal = err_terminal},
      .files = files,
  };
}

int run_command_line(std::span<const std::string_view> arguments, const Sinks& sinks) {
  try {
    const auto decision = parse_or_answer(arguments, sinks);
    if (const auto* answered = std::get_if<args::Answered>(&decision)) return answered->status;
    return run(std::get<Args>(decision), sinks);
  } catch (const std::bad_alloc&) {
    // Out of memory (e.g. a core count far beyond the machine): a clear
    // message and the run-failure status rather than an abort.
  } catch (const std::length_error&) {
    // A size beyond what a container can hold is the same condition.
  }
  return report_out_of_memory(sinks);
}

int report_out_of_memory(const Sinks& sinks) {
  try {
    return report(CliError{CliError::OutOfMemory{}}, sinks.err);
  } catch (...) {
    // Not even the report fits: the status alone.
    return exit_status::kRunFailed;
  }
}

}  // namespace trevalo
