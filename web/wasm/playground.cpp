// The browser build's entry points. The page hands an instance the words of
// a command line and the names of the texts it holds (the instance asks for
// a text when the command line reads it); the instance then answers one
// call: the run exactly as the command line makes it, how the command line
// reads (for the page's controls), or the analysis that the editor shows
// (error underlines, what each operand names, the core order after each
// sort) as JSON. The page reads standard output and standard error
// through its own fd_write, so every byte takes the same path as in the
// native build; only the edges differ.
//
// There is no exception runtime on this target: anything thrown (only memory
// running out throws) traps, and the page then asks a fresh instance for
// trevalo_report_out_of_memory.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "analysis_json.hpp"
#include "trevalo/analysis.hpp"
#include "trevalo/driver.hpp"
#include "trevalo/driver/args.hpp"
#include "trevalo/driver/run.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/text.hpp"

namespace {

std::string_view view(const char* data, std::size_t size) {
  return size == 0 ? std::string_view() : std::string_view(data, size);
}

}  // namespace

// What the page gives when asked for a file's text (engine.js): the page
// holds each text as a JavaScript string, the module asks for its UTF-8 in
// parts. `units` and the positions are UTF-16 units of the string.
//
// The end of the piece that starts at `from`: `least` units or the rest of
// the text, and on to the end of that line.
extern "C" std::size_t page_piece_end(std::uint32_t file, std::size_t from, std::size_t least)
    __attribute__((import_module("trevalo_page"), import_name("piece_end")));
// Writes the UTF-8 of the units [from, to) into the `room` bytes at
// `address`, as far as whole characters fit; the bytes written, and the units
// read at `read`.
extern "C" std::size_t page_encode(std::uint32_t file, std::size_t from, std::size_t to,
                                   char* address, std::size_t room, std::size_t* read)
    __attribute__((import_module("trevalo_page"), import_name("encode")));

namespace {

// The texts the page holds, by file name: the file system of the command line.
// A text is written straight into the string that holds it; a file read in
// pieces comes through one string that is reused, so that its text is never
// held whole.
class PageFiles final : public trevalo::FileReader {
 public:
  // The file `name`, whose text is `units` UTF-16 units long.
  void add(std::string_view name, std::size_t units) {
    files_.push_back(
        {.name = name, .units = units, .index = static_cast<std::uint32_t>(files_.size())});
  }

  [[nodiscard]] std::expected<std::string, std::error_code> read(const std::string& path) override {
    const auto file = find(path);
    if (!file) return std::unexpected(file.error());
    std::string text;
    append(**file, 0, (*file)->units, text);
    if (!trevalo::text::is_valid_utf8(text)) {
      return std::unexpected(make_error_code(trevalo::io::Errc::InvalidUtf8));
    }
    return text;
  }

  [[nodiscard]] std::expected<void, std::error_code> read_lines(
      const std::string& path, const std::function<bool(std::string_view)>& take) override {
    const auto file = find(path);
    if (!file) return std::unexpected(file.error());
    // Pieces of a megabyte or so: large enough that the calls cost nothing,
    // small enough to stay in the cache between the page's writing and the
    // reading (a long line makes its piece longer).
    constexpr std::size_t kPieceUnits = std::size_t{1} << 20;
    std::string piece;
    for (std::size_t from = 0; from < (*file)->units;) {
      const std::size_t to = page_piece_end((*file)->index, from, kPieceUnits);
      if (to <= from || to > (*file)->units) __builtin_trap();  // the page broke its word
      piece.clear();
      append(**file, from, to, piece);
      if (!trevalo::text::is_valid_utf8(piece)) {
        return std::unexpected(make_error_code(trevalo::io::Errc::InvalidUtf8));
      }
      from = to;
      if (!take(piece)) break;
    }
    return {};
  }

 private:
  struct File {
    std::string_view name;
    std::size_t units = 0;
    std::uint32_t index = 0;
  };

  std::expected<const File*, std::error_code> find(const std::string& path) const {
    for (const File& file : files_) {
      if (file.name == path) return &file;
    }
    return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  }

  // Appends the UTF-8 of the file's units [from, to) to `text`: first as
  // many bytes as units (exact for ASCII), then for what is left at most
  // three bytes a unit.
  static void append(const File& file, std::size_t from, std::size_t to, std::string& text) {
    std::size_t room = to - from;
    while (from < to) {
      const std::size_t size = text.size();
      std::size_t written = 0;
      std::size_t read = 0;
      text.resize_and_overwrite(size + room, [&](char* data, std::size_t) {
        written = page_encode(file.index, from, to, data + size, room, &read);
        return size + written;
      });
      from += read;
      room = 3 * (to - from);
    }
  }

  std::vector<File> files_;
};

// What the page has handed over; the words stay where the page wrote them.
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
// when it is a run and they are read as the run reads them, and the program
// is no longer than an analysis takes.
template <typename Use>
void with_texts(Use use) {
  const auto decided = decision();
  if (const auto* args = std::get_if<trevalo::Args>(&decided)) {
    auto texts = trevalo::read_texts(*args, files);
    if (texts && texts->program.size() <= trevalo::kMaxAnalysedText) use(*args, *texts);
  }
}

// The last answer, kept until the next one: a JSON or other text.
std::string json;

const char* answer(std::string text) {
  json = std::move(text);
  return json.data();
}

// The last analysis, whose records the page takes after its JSON, and the
// piece of them it takes last.
std::optional<trevalo::web::PageAnalysis> analysis;
std::vector<std::uint32_t> records;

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

// A file the command line may name, the next of the page's texts (the first
// is 0), `units` UTF-16 units long: its text is asked for when it is read.
__attribute__((export_name("trevalo_file"))) void trevalo_file(const char* name,
                                                               std::size_t name_size,
                                                               std::size_t units) {
  files.add(view(name, name_size), units);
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
  return answer(trevalo::web::command_to_json(decision()));
}

// The values of the colour strips of the program the command line runs (see
// strip_values); their length in bytes is trevalo_json_size's. Empty when
// the command line or a file it names is not accepted.
__attribute__((export_name("trevalo_strips"))) const char* trevalo_strips() {
  answer({});
  with_texts([](const trevalo::Args& args, const trevalo::RunTexts& texts) {
    answer(trevalo::web::strip_values(texts.program, texts.input, args.cores));
  });
  return json.data();
}

// The instruction help table as JSON (see analysis_json.hpp); its length is
// trevalo_json_size's.
__attribute__((export_name("trevalo_help"))) const char* trevalo_help() {
  return answer(trevalo::web::help_to_json());
}

// Where the text of `size` bytes at `text` names sections of the guide (see
// section_mentions_to_json); its length is trevalo_json_size's.
__attribute__((export_name("trevalo_section_mentions"))) const char* trevalo_section_mentions(
    const char* text, std::size_t size) {
  return answer(trevalo::web::section_mentions_to_json(view(text, size)));
}

// The guide's numbered sections (see guide_sections_to_json), for the build
// of the guide page.
__attribute__((export_name("trevalo_guide_sections"))) const char* trevalo_guide_sections() {
  return answer(trevalo::web::guide_sections_to_json());
}

// The analysis of the program the command line runs, against its input and
// with its core count (see analysis_json.hpp), read as the run reads them;
// {"input": false} when the command line or a file it names is not accepted.
// Returns the address of the JSON text, whose length trevalo_json_size gives;
// the records of references and instructions then come from trevalo_records,
// and after them trevalo_analysis_run makes the run.
__attribute__((export_name("trevalo_analyze"))) const char* trevalo_analyze() {
  answer(R"({"input":false})");
  with_texts([](const trevalo::Args& args, trevalo::RunTexts& texts) {
    analysis.emplace(std::move(texts.program), std::move(texts.input), args.cores);
    answer(analysis->json());
  });
  return json.data();
}

// The run of the last analysis, once the page has taken the records of its
// references and instructions (see PageAnalysis::run): its JSON text.
__attribute__((export_name("trevalo_analysis_run"))) const char* trevalo_analysis_run() {
  if (!analysis) __builtin_trap();
  analysis->run();
  return answer(analysis->run_json());
}

// The next `count` records of kind `kind` (PageAnalysis::Records) of the last
// analysis, at the returned address (the page knows how many there are).
__attribute__((export_name("trevalo_records"))) const std::uint32_t* trevalo_records(
    std::uint32_t kind, std::size_t count) {
  using Records = trevalo::web::PageAnalysis::Records;
  if (!analysis || kind > static_cast<std::uint32_t>(Records::InstructionHelp)) __builtin_trap();
  analysis->next_records(static_cast<Records>(kind), count, records);
  return records.data();
}

// Where the labels and words of the line of `size` bytes at `text` stand (see
// line_places), at the returned address: 32-bit numbers, the first two
// counts followed by their pairs.
__attribute__((export_name("trevalo_line_places"))) const std::uint32_t* trevalo_line_places(
    const char* text, std::size_t size) {
  records = trevalo::web::line_places(view(text, size));
  return records.data();
}

// A result's first values (`count` 64-bit numbers at `values`) of a run on
// `cores` cores as the hover shows them; text at the returned address,
// trevalo_json_size bytes long.
__attribute__((export_name("trevalo_values_text"))) const char* trevalo_values_text(
    const std::int64_t* values, std::size_t count, std::size_t cores) {
  return answer(trevalo::web::values_text(std::span(values, count), cores));
}

// What a step moves: the first `count` cores' order (`sources` 0) or sources
// (1) at `cores_at` (32-bit numbers) of a run on `cores` cores; `count` 0
// for a step that moves nothing.
__attribute__((export_name("trevalo_moves_text"))) const char* trevalo_moves_text(
    const std::uint32_t* cores_at, std::size_t count, std::uint32_t sources, std::size_t cores) {
  const std::vector<std::size_t> numbers(cores_at, cores_at + count);
  const std::span<const std::size_t> none;
  return answer(trevalo::web::moves_text(sources != 0 ? none : std::span(numbers),
                                         sources != 0 ? std::span(numbers) : none, cores));
}

// What a reference names (`input` 0 or 1, see reference_text), as text at the
// returned address, trevalo_json_size bytes long.
__attribute__((export_name("trevalo_reference_text"))) const char* trevalo_reference_text(
    std::uint32_t input, std::uint32_t index, std::uint32_t target_line, const char* label,
    std::size_t label_size) {
  return answer(
      trevalo::web::reference_text(input != 0, index, target_line, view(label, label_size)));
}

// What a label names (`instruction` 0xFFFFFFFF for none, see label_text).
__attribute__((export_name("trevalo_label_text"))) const char* trevalo_label_text(
    const char* name, std::size_t name_size, std::uint32_t instruction, std::uint32_t line) {
  std::optional<std::size_t> named;
  if (instruction != 0xFFFFFFFF) named = instruction;
  return answer(trevalo::web::label_text(view(name, name_size), named, line));
}

__attribute__((export_name("trevalo_json_size"))) std::size_t trevalo_json_size() {
  return json.size();
}

}  // extern "C"

// The C library's allocator takes memory through sbrk, each time just what it
// needs; every memory.grow costs the engine a look at its heap, and the page
// would pay it once for every large array. Here the memory grows by at least
// a quarter of its size, and the allocator is handed its part of that: few
// grows, and at most a quarter more address space than the allocator uses
// (pages never touched take no real memory).
namespace {

constexpr std::uintptr_t kPage = 65536;
std::uintptr_t heap_break = 0;

}  // namespace

extern "C" void* sbrk(std::intptr_t increment) {
  const std::uintptr_t end = __builtin_wasm_memory_size(0) * kPage;
  if (heap_break == 0) heap_break = end;
  if (increment == 0) return reinterpret_cast<void*>(heap_break);
  const auto grow = static_cast<std::uintptr_t>(increment);
  if (increment < 0 || grow > UINTPTR_MAX - heap_break) {
    errno = ENOMEM;
    return reinterpret_cast<void*>(-1);
  }
  const std::uintptr_t old = heap_break;
  if (old + grow > end) {
    const std::uintptr_t needed = (old + grow - end + kPage - 1) / kPage;
    const std::uintptr_t pages = end / kPage;
    if (__builtin_wasm_memory_grow(0, std::max(needed, pages / 4)) == SIZE_MAX &&
        __builtin_wasm_memory_grow(0, needed) == SIZE_MAX) {
      errno = ENOMEM;
      return reinterpret_cast<void*>(-1);
    }
  }
  heap_break = old + grow;
  return reinterpret_cast<void*>(old);
}

extern "C" {

// The most memory the allocator has held (its heap's end: it never shrinks);
// the memory itself
// may be up to a quarter larger, in pages never touched.
__attribute__((export_name("trevalo_heap_end"))) std::size_t trevalo_heap_end() {
  return heap_break;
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
