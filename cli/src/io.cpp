#include "io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "text.hpp"

namespace trevalo::io {

namespace {

class IoCategory final : public std::error_category {
 public:
  [[nodiscard]] const char* name() const noexcept override { return "trevalo-io"; }
  [[nodiscard]] std::string message(int condition) const override {
    switch (static_cast<Errc>(condition)) {
      case Errc::InvalidUtf8:
        return "file content is not valid UTF-8";
    }
    return "unknown error";
  }
};

[[nodiscard]] std::error_code last_errno() noexcept { return {errno, std::system_category()}; }

// Closes the descriptor when the read is over, whichever way it ends.
class FdGuard {
 public:
  explicit FdGuard(int fd) noexcept : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;

 private:
  int fd_;
};

}  // namespace

const std::error_category& io_category() noexcept {
  static const IoCategory category;
  return category;
}

std::error_code make_error_code(Errc errc) noexcept {
  return {static_cast<int>(errc), io_category()};
}

std::expected<std::string, std::error_code> read_text_file(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_errno());
  const FdGuard guard(fd);

  // Read to the end whatever the file is (a FIFO or a process substitution has
  // no useful size), growing geometrically. A regular file's size is only a
  // hint; one byte more lets the read that meets the end need no growth.
  std::string content;
  std::size_t capacity = 64 * 1024;
  if (struct stat info{}; ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    capacity = static_cast<std::size_t>(info.st_size) + 1;
  }
  std::size_t size = 0;
  for (;;) {
    if (size == content.size()) {
      try {
        // The new room is about to be overwritten by read(): no need to fill it.
        content.resize_and_overwrite(capacity, [](char*, std::size_t room) { return room; });
      } catch (const std::bad_alloc&) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
      } catch (const std::length_error&) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
      }
      capacity *= 2;
    }
    const ssize_t got = ::read(fd, content.data() + size, content.size() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_errno());
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  content.resize(size);
  // Only a stream read in doubling steps leaves much unused room; a regular
  // file fits exactly and is not copied again.
  if (content.capacity() - size > size / 4) content.shrink_to_fit();
  if (!text::is_valid_utf8(content)) return std::unexpected(make_error_code(Errc::InvalidUtf8));
  return content;
}

std::string translate_io_error(std::error_code error) {
  if (error.category() == io_category()) {
    switch (static_cast<Errc>(error.value())) {
      case Errc::InvalidUtf8:
        return "soubor není v kódování UTF-8";
    }
  }
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    switch (error.value()) {
      case ENOENT:
        return "soubor nenalezen";
      case EACCES:
      case EPERM:
        return "přístup zamítnut";
      case EPIPE:
        return "roura přerušena";
      case EISDIR:
        return "cesta vede na složku";
      case EROFS:
        return "na tento souborový systém není možné psát";
      case ENOSPC:
        return "došlo místo na disku";
      case EDQUOT:
        return "překonána disková kvóta";
      case EFBIG:
        return "soubor je moc velký";
      case EBUSY:
        return "zdroj zaneprázdněn";
      case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
      case EOPNOTSUPP:
#endif
      case ENOSYS:
        return "operace není podporována";
      case ENOMEM:
        return "nedostatek paměti";
      default:
        break;
    }
  }
  return "neznámá chyba: " + error.message();
}

std::expected<void, std::error_code> FdSink::write_all(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_errno());
    }
    if (written == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

BufferedWriter::BufferedWriter(Sink& sink, std::size_t capacity)
    : sink_(sink), buffer_(std::make_unique<char[]>(capacity < 32 ? 32 : capacity)),
      capacity_(capacity < 32 ? 32 : capacity) {}

BufferedWriter::~BufferedWriter() {
  // Whatever is left goes out once more; a failure here has nowhere to go.
  if (!failed_ && size_ > 0) (void)sink_.write_all(std::string_view(buffer_.get(), size_));
}

std::expected<void, std::error_code> BufferedWriter::drain() {
  if (size_ == 0) return {};
  auto written = sink_.write_all(std::string_view(buffer_.get(), size_));
  size_ = 0;
  if (!written) {
    failed_ = written.error();
    return std::unexpected(failed_);
  }
  return {};
}

std::expected<void, std::error_code> BufferedWriter::write(std::string_view bytes) {
  if (failed_) return std::unexpected(failed_);
  // Fill the buffer and hand it over whenever it is full, also mid-text, so the
  // sink always sees chunks of exactly the capacity.
  while (!bytes.empty()) {
    const std::size_t room = capacity_ - size_;
    const std::size_t take = bytes.size() < room ? bytes.size() : room;
    std::memcpy(buffer_.get() + size_, bytes.data(), take);
    size_ += take;
    bytes.remove_prefix(take);
    if (size_ == capacity_) {
      if (auto drained = drain(); !drained) return drained;
    }
  }
  return {};
}

std::expected<void, std::error_code> BufferedWriter::write(char byte) {
  if (failed_) return std::unexpected(failed_);
  buffer_[size_++] = byte;
  if (size_ == capacity_) return drain();
  return {};
}

template <class Integer>
std::expected<void, std::error_code> BufferedWriter::write_number(Integer value) {
  // The longest value, "-9223372036854775808", has 20 bytes: with that much
  // room the digits go straight into the buffer.
  if (!failed_ && capacity_ - size_ >= 20) {
    const auto result = std::to_chars(buffer_.get() + size_, buffer_.get() + capacity_, value);
    size_ = static_cast<std::size_t>(result.ptr - buffer_.get());
    if (size_ == capacity_) return drain();
    return {};
  }
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

std::expected<void, std::error_code> BufferedWriter::write_int(std::int64_t value) {
  return write_number(value);
}

std::expected<void, std::error_code> BufferedWriter::write_uint(std::uint64_t value) {
  return write_number(value);
}

std::expected<void, std::error_code> BufferedWriter::flush() {
  if (failed_) return std::unexpected(failed_);
  return drain();
}

}  // namespace trevalo::io
