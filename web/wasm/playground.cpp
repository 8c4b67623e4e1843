// The browser build's entry points. The page hands an instance the words of
// a command line and the texts it holds under their file names; the instance
// then answers one call: the run exactly as the command line makes it, how
// the command line reads (for the page's controls), or the analysis that the
// editor shows (error underlines, what each operand names, the core order
// after each sort) as JSON. The page reads standard output and standard error
// through its own fd_write, so every byte takes the same path as in the
// native build; only the edges differ.
//
// There is no exception runtime on this target: anything thrown (only memory
// running out throws) traps, and the page then asks a fresh instance for
// trevalo_report_out_of_memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "analysis_json.hpp"
#include "trevalo/driver.hpp"
#include "trevalo/driver/args.hpp"
#include "trevalo/driver/run.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/text.hpp"

namespace {

std::string_view view(const char* data, std::size_t size) {
  return size == 0 ? std::string_view() : std::string_view(data, size);
}

// The texts the page holds, by file name: the file system of the command line.
class PageFiles final : public trevalo::FileReader {
 public:
  void add(std::string_view name, std::string_view text) { files_.emplace_back(name, text); }

  [[nodiscard]] std::expected<std::string, std::error_code> read(const std::string& path) override {
    for (const auto& [name, text] : files_) {
      if (name != path) continue;
      if (!trevalo::text::is_valid_utf8(text)) {
        return std::unexpected(make_error_code(trevalo::io::Errc::InvalidUtf8));
      }
      return std::string(text);
    }
    return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  }

 private:
  std::vector<std::pair<std::string_view, std::string_view>> files_;
};

// What the page has handed over; the texts stay where the page wrote them.
std::vector<std::string_view> command_line;
PageFiles files;

// Standard output and standard error, styled as the page asks (it shows bold,
// faint and red). Standard output is a terminal when the page shows it as
// one (escape sequences in the user's text then appear as stand-ins), not
// when it is saved; standard error never is.
trevalo::Sinks page_sinks(bool styles, bool terminal) {
  static trevalo::io::FdSink out(1);
  static trevalo::io::FdSink err(2);
  return {.out = {.sink = out, .styles = styles, .terminal = terminal},
          .err = {.sink = err, .styles = styles, .terminal = false},
          .files = files};
}

// The decision on the words after the tool's name.
std::variant<trevalo::Args, trevalo::args::HelpRequest, trevalo::args::Error> decision() {
  const std::span<const std::string_view> words(command_line);
  return trevalo::parse_args(words.empty() ? words : words.subspan(1));
}

// Calls `use` with the command line and the texts of the files it names,
// when it is a run and they are read as the run reads them.
template <typename Use>
void with_texts(Use use) {
  const auto decided = decision();
  if (const auto* args = std::get_if<trevalo::Args>(&decided)) {
    if (auto texts = trevalo::read_texts(*args, files)) use(*args, *texts);
  }
}

// The last answer, kept until the next one.
std::string json;

}  // namespace

extern "C" {

// Room for `size` bytes of a text the page writes into memory.
__attribute__((export_name("trevalo_alloc"))) char* trevalo_alloc(std::size_t size) {
  return static_cast<char*>(std::malloc(size == 0 ? 1 : size));
}

__attribute__((export_name("trevalo_free"))) void trevalo_free(char* data) {
  std::free(data);
}

// The next word of the command line, the tool's name first.
__attribute__((export_name("trevalo_word"))) void trevalo_word(const char* word, std::size_t size) {
  command_line.push_back(view(word, size));
}

// A file the command line may name, with its text.
__attribute__((export_name("trevalo_file"))) void trevalo_file(const char* name,
                                                               std::size_t name_size,
                                                               const char* text,
                                                               std::size_t text_size) {
  files.add(view(name, name_size), view(text, text_size));
}

// Runs the command line, its output shown with `styles` and as on a
// `terminal` (both 0 or 1); returns the exit status.
__attribute__((export_name("trevalo_run"))) int trevalo_run(std::uint32_t styles,
                                                            std::uint32_t terminal) {
  return trevalo::run_command_line(command_line, page_sinks(styles != 0, terminal != 0));
}

// What the command line reports when memory runs out; the page calls it on a
// fresh instance after a run trapped.
__attribute__((export_name("trevalo_report_out_of_memory"))) int trevalo_report_out_of_memory(
    std::uint32_t styles) {
  return trevalo::report_out_of_memory(page_sinks(styles != 0, false));
}

// How the command line reads (see command_to_json); returns the address of
// the JSON text, whose length trevalo_json_size gives.
__attribute__((export_name("trevalo_command"))) const char* trevalo_command() {
  json = trevalo::web::command_to_json(decision());
  return json.data();
}

// The values of the colour strips of the program the command line runs (see
// strip_values); their length in bytes is trevalo_json_size's. Empty when
// the command line or a file it names is not accepted.
__attribute__((export_name("trevalo_strips"))) const char* trevalo_strips() {
  json.clear();
  with_texts([](const trevalo::Args& args, const trevalo::RunTexts& texts) {
    json = trevalo::web::strip_values(texts.program, texts.input, args.cores);
  });
  return json.data();
}

// The instruction help table as JSON (see analysis_json.hpp); its length is
// trevalo_json_size's.
__attribute__((export_name("trevalo_help"))) const char* trevalo_help() {
  json = trevalo::web::help_to_json();
  return json.data();
}

// The analysis of the program the command line runs, against its input and
// with its core count (see analysis_json.hpp), read as the run reads them;
// {"input": false} when the command line or a file it names is not accepted.
// Returns the address of the JSON text, whose length trevalo_json_size gives.
__attribute__((export_name("trevalo_analyze"))) const char* trevalo_analyze() {
  json = R"({"input":false})";
  with_texts([](const trevalo::Args& args, const trevalo::RunTexts& texts) {
    json = trevalo::web::analysis_to_json(texts.program, texts.input, args.cores);
  });
  return json.data();
}

__attribute__((export_name("trevalo_json_size"))) std::size_t trevalo_json_size() {
  return json.size();
}

}  // extern "C"

// No exception runtime here: a throw ends the instance (see above), and so
// does an allocation that fails, silently (the C++ runtime's own version
// would print a note of its own on standard error first).
extern "C" void* __cxa_allocate_exception(std::size_t) noexcept {
  __builtin_trap();
}
extern "C" void __cxa_throw(void*, void*, void (*)(void*)) {
  __builtin_trap();
}

void* operator new(std::size_t size) {
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  __builtin_trap();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  if (size > SIZE_MAX - align) __builtin_trap();
  if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) return memory;
  __builtin_trap();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
