// The browser build's entry points: one run from the texts the page holds to
// the bytes the command line would write, and the analysis that the editor
// shows (error underlines, what each operand names, the core order after each
// sort), written as JSON for the page's script. The page reads standard output
// and standard error through its own fd_write, so every byte takes the same
// path as in the native build; only the edges differ.
//
// There is no exception runtime on this target: anything thrown (only memory
// running out throws) traps, and the page then asks a fresh instance for
// trevalo_report_out_of_memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analysis_json.hpp"
#include "args.hpp"
#include "exit_status.hpp"
#include "io.hpp"
#include "run.hpp"
#include "style.hpp"

namespace {

// Bits of the `flags` argument, the page's switches.
enum Flag : std::uint32_t {
  kTable = 1,
  kCsv = 2,
  kResolve = 4,
  kComments = 8,
  kCoresGiven = 16,  // the core count field is not empty
  kStyles = 32,      // the page shows styles: bold, faint, red
  kTerminal = 64,    // the output is shown as a terminal shows it (not saved)
};

std::string_view view(const char* data, std::size_t size) {
  return size == 0 ? std::string_view() : std::string_view(data, size);
}

// The result of the last analysis, kept until the next one.
std::string analysis_json;

}  // namespace

extern "C" {

// Room for `size` bytes of a text the page writes into memory.
__attribute__((export_name("trevalo_alloc"))) char* trevalo_alloc(std::size_t size) {
  return static_cast<char*>(std::malloc(size == 0 ? 1 : size));
}

__attribute__((export_name("trevalo_free"))) void trevalo_free(char* data) { std::free(data); }

// One run, as `trevalo [-t] [-c] [-r] [-i] [-n CORES] PROGRAM INPUT` with the
// two files holding the given texts; returns the exit status.
__attribute__((export_name("trevalo_run"))) int trevalo_run(const char* program,
                                                            std::size_t program_size,
                                                            const char* input,
                                                            std::size_t input_size,
                                                            const char* cores,
                                                            std::size_t cores_size,
                                                            std::uint32_t flags) {
  // The switches go through the command line's own reader, so that a core
  // count is judged (and rejected) exactly as typed after -n.
  std::vector<std::string_view> arguments;
  if ((flags & kTable) != 0) arguments.emplace_back("-t");
  if ((flags & kCsv) != 0) arguments.emplace_back("-c");
  if ((flags & kResolve) != 0) arguments.emplace_back("-r");
  if ((flags & kComments) != 0) arguments.emplace_back("-i");
  if ((flags & kCoresGiven) != 0) {
    arguments.emplace_back("-n");
    arguments.emplace_back(view(cores, cores_size));
  }
  arguments.emplace_back("program");

  const bool styles = (flags & kStyles) != 0;
  trevalo::io::FdSink out(1);
  trevalo::io::FdSink err(2);
  constexpr std::string_view kProgramName = "trevalo";
  auto decision = trevalo::parse_args(arguments);
  if (auto* error = std::get_if<trevalo::args::Error>(&decision)) {
    trevalo::style::StyledStream stream(err, styles);
    (void)trevalo::print_error(stream, error->message_parts());
    (void)trevalo::print_usage(stream, kProgramName);
    (void)stream.flush();
    return trevalo::exit_status::kUsage;
  }
  if (std::holds_alternative<trevalo::args::HelpRequest>(decision)) {
    trevalo::style::StyledStream stream(out, styles);
    if (!trevalo::print_usage(stream, kProgramName) || !stream.flush()) {
      return trevalo::exit_status::kRunFailed;
    }
    return trevalo::exit_status::kSuccess;
  }
  const auto& args = std::get<trevalo::Args>(decision);
  return trevalo::run_texts(args, view(program, program_size),
                            std::string(view(input, input_size)),
                            {.out = out,
                             .out_styles = styles,
                             .out_terminal = (flags & kTerminal) != 0,
                             .err = err,
                             .err_styles = styles});
}

// What the command line reports when memory runs out; the page calls it on a
// fresh instance after a run trapped.
__attribute__((export_name("trevalo_report_out_of_memory"))) int trevalo_report_out_of_memory(
    std::uint32_t flags) {
  trevalo::io::FdSink err(2);
  trevalo::style::StyledStream stream(err, (flags & kStyles) != 0);
  (void)trevalo::print_error(stream,
                             trevalo::CliError{trevalo::CliError::OutOfMemory{}}.message_parts());
  (void)stream.flush();
  return trevalo::exit_status::kRunFailed;
}

// The analysis of the program against the input (see analysis_json.hpp);
// returns the address of the JSON text, whose length trevalo_analysis_size gives.
__attribute__((export_name("trevalo_analyze"))) const char* trevalo_analyze(
    const char* program, std::size_t program_size, const char* input, std::size_t input_size,
    const char* cores, std::size_t cores_size, std::uint32_t flags) {
  std::optional<std::string_view> core_text;
  if ((flags & kCoresGiven) != 0) core_text = view(cores, cores_size);
  analysis_json = trevalo::web::analysis_to_json(view(program, program_size),
                                                 view(input, input_size), core_text);
  return analysis_json.data();
}

// The values of the colour strips (see analysis_json.hpp); their length in
// bytes is trevalo_analysis_size's.
__attribute__((export_name("trevalo_strips"))) const char* trevalo_strips(
    const char* program, std::size_t program_size, const char* input, std::size_t input_size,
    const char* cores, std::size_t cores_size, std::uint32_t flags) {
  std::optional<std::string_view> core_text;
  if ((flags & kCoresGiven) != 0) core_text = view(cores, cores_size);
  analysis_json = trevalo::web::strip_values(view(program, program_size), view(input, input_size),
                                             core_text);
  return analysis_json.data();
}

// The instruction help table as JSON (see analysis_json.hpp); its length
// is trevalo_analysis_size's.
__attribute__((export_name("trevalo_help"))) const char* trevalo_help() {
  analysis_json = trevalo::web::help_to_json();
  return analysis_json.data();
}

__attribute__((export_name("trevalo_analysis_size"))) std::size_t trevalo_analysis_size() {
  return analysis_json.size();
}

}  // extern "C"

// No exception runtime here: a throw ends the instance (see above), and so
// does an allocation that fails, silently (the C++ runtime's own version
// would print a note of its own on standard error first).
extern "C" void* __cxa_allocate_exception(std::size_t) noexcept { __builtin_trap(); }
extern "C" void __cxa_throw(void*, void*, void (*)(void*)) { __builtin_trap(); }

void* operator new(std::size_t size) {
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  __builtin_trap();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  if (size > SIZE_MAX - align) __builtin_trap();
  if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) return memory;
  __builtin_trap();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
