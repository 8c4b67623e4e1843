// POSIX file input and buffered output. Errors keep their errno as a
// std::error_code (system category); the errors of our own are the
// invalid-UTF-8 kind of a file read as text and the kinds of file that a
// reader of regular files only refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "trevalo/platform/sink.hpp"

namespace trevalo::io {

// Error codes of our own category.
enum class Errc { InvalidUtf8 = 1, NotRegularFile, Fifo, Device };
[[nodiscard]] const std::error_category& io_category() noexcept;
[[nodiscard]] std::error_code make_error_code(Errc errc) noexcept;

// How read_file reads.
struct ReadOptions {
  // Check that the bytes are UTF-8: each chunk is checked as it arrives, so
  // the first invalid byte ends the reading with Errc::InvalidUtf8, however
  // much is still to come.
  bool utf8 = true;
  // Accept a regular file only, and open it without blocking: opening a FIFO
  // that no one writes to would wait forever. A FIFO fails with Errc::Fifo, a
  // device with Errc::Device, a folder with EISDIR, anything else (a socket)
  // with Errc::NotRegularFile; see is_not_regular_file.
  bool regular_only = false;
  // A longer file fails with EFBIG ("soubor je moc velký"), as soon as the
  // reading gets past the limit.
  std::size_t max_bytes = static_cast<std::size_t>(-1);
  // Without it, a symbolic link in the last place of the path fails with
  // ELOOP and is never opened (what is read may not lead elsewhere).
  bool follow_links = true;
};

// Reads the whole file at `path` (raw bytes as given). Without regular_only,
// pipes and FIFOs are read to their end, with no reliance on the file size.
[[nodiscard]] std::expected<std::string, std::error_code> read_file(const std::string& path,
                                                                    const ReadOptions& options);

// read_file with the defaults: a whole text file of any kind, checked to be UTF-8.
[[nodiscard]] inline std::expected<std::string, std::error_code> read_text_file(
    const std::string& path) {
  return read_file(path, ReadOptions{});
}

// Whether `error` is read_file's refusal (with regular_only) of something
// that is there but is no regular file: a FIFO, a device, a folder, a socket.
[[nodiscard]] bool is_not_regular_file(std::error_code error) noexcept;

// trevalo's Czech description of an I/O error ("soubor nenalezen", ...):
// kinds it does not name are "neznámá chyba: " and the system's own
// (English) description.
[[nodiscard]] std::string translate_io_error(std::error_code error);

// The Czech description of any I/O error, for the tools beside trevalo: the
// same words for the kinds translate_io_error names, Czech ones for every
// other errno ("příliš mnoho úrovní symbolických odkazů"), and a code
// without words only for one the system itself does not know.
[[nodiscard]] std::string describe_io_error(std::error_code error);

// describe_io_error for a failed read_file, naming the limit of a file that
// is too large ("soubor je moc velký (nejvýš 16 MiB)").
[[nodiscard]] std::string describe_read_error(std::error_code error, const ReadOptions& options);

// A file descriptor (retrying short writes and EINTR).
class FdSink final : public Sink {
 public:
  explicit FdSink(int fd) noexcept : fd_(fd) {}
  [[nodiscard]] std::expected<void, std::error_code> write_all(std::string_view bytes) override;

 private:
  int fd_;
};

// Collects everything in memory (tests, fuzzing).
class StringSink final : public Sink {
 public:
  [[nodiscard]] std::expected<void, std::error_code> write_all(std::string_view bytes) override {
    data.append(bytes);
    return {};
  }
  std::string data;
};

// A fixed-capacity buffer in front of a sink. The first failed write is
// remembered and returned by every later write and flush. The destructor
// hands what is left to the sink and ignores any failure.
class BufferedWriter {
 public:
  static constexpr std::size_t kDefaultCapacity = 8192;

  explicit BufferedWriter(Sink& sink, std::size_t capacity = kDefaultCapacity);
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  [[nodiscard]] std::expected<void, std::error_code> write(std::string_view bytes);
  [[nodiscard]] std::expected<void, std::error_code> write(char byte);
  // Decimal, "-" before negatives; no allocation.
  [[nodiscard]] std::expected<void, std::error_code> write_int(std::int64_t value);
  [[nodiscard]] std::expected<void, std::error_code> write_uint(std::uint64_t value);
  // Hands the buffered bytes to the sink.
  [[nodiscard]] std::expected<void, std::error_code> flush();

 private:
  [[nodiscard]] std::expected<void, std::error_code> drain();
  template <class Integer>
  [[nodiscard]] std::expected<void, std::error_code> write_number(Integer value);

  Sink& sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  std::error_code failed_;
};

}  // namespace trevalo::io

template <>
struct std::is_error_code_enum<trevalo::io::Errc> : std::true_type {};
