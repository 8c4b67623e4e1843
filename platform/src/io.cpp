#include "trevalo/platform/io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "fd_guard.hpp"
#include "trevalo/huge_pages.hpp"
#include "trevalo/platform/text.hpp"

namespace trevalo::io {

namespace {

class IoCategory final : public std::error_category {
 public:
  [[nodiscard]] const char* name() const noexcept override { return "trevalo-io"; }
  [[nodiscard]] std::string message(int condition) const override {
    switch (static_cast<Errc>(condition)) {
      case Errc::InvalidUtf8:
        return "file content is not valid UTF-8";
      case Errc::NotRegularFile:
        return "not a regular file";
      case Errc::Fifo:
        return "a FIFO, not a regular file";
      case Errc::Device:
        return "a device, not a regular file";
    }
    return "unknown error";
  }
};

// The length of `bytes` without a UTF-8 character that the end cuts off (its
// lead byte and the continuation bytes that follow it), which the next read
// may complete. Whether the prefix is valid is not judged here.
std::size_t complete_prefix(std::string_view bytes) noexcept {
  // A character has at most three continuation bytes.
  std::size_t start = bytes.size();
  for (std::size_t back = 0; back < 4 && start > 0; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[start - 1]);
    --start;
    if ((byte & 0xC0) != 0x80) {
      // The lead byte: the number of bytes its character needs (a byte that
      // never leads, C0, C1 or F5 and above, is complete and so judged now).
      const std::size_t needed = byte >= 0xF5   ? 1
                                 : byte >= 0xF0 ? 4
                                 : byte >= 0xE0 ? 3
                                 : byte >= 0xC2 ? 2
                                                : 1;
      return bytes.size() - start < needed ? start : bytes.size();
    }
  }
  return bytes.size();
}

}  // namespace

const std::error_category& io_category() noexcept {
  static const IoCategory category;
  return category;
}

std::error_code make_error_code(Errc errc) noexcept {
  return {static_cast<int>(errc), io_category()};
}

std::expected<std::string, std::error_code> read_file(const std::string& path,
                                                      const ReadOptions& options) {
  const int flags = O_RDONLY | O_CLOEXEC | (options.regular_only ? O_NONBLOCK : 0) |
                    (options.follow_links ? 0 : O_NOFOLLOW);
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_errno());
  const FdGuard guard(fd);
  struct stat info{};
  if (::fstat(fd, &info) != 0) return std::unexpected(last_errno());
  const bool regular = S_ISREG(info.st_mode);
  if (options.regular_only && !regular) {
    if (S_ISFIFO(info.st_mode)) return std::unexpected(make_error_code(Errc::Fifo));
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
      return std::unexpected(make_error_code(Errc::Device));
    }
    if (S_ISDIR(info.st_mode))
      return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    return std::unexpected(make_error_code(Errc::NotRegularFile));
  }
  const auto too_large = [&](std::size_t size) { return size > options.max_bytes; };
  if (regular && too_large(static_cast<std::size_t>(info.st_size))) {
    return std::unexpected(std::make_error_code(std::errc::file_too_large));
  }

  // Read to the end whatever the file is (a FIFO or a process substitution has
  // no useful size), growing geometrically. A regular file's size is only a
  // hint; one byte more lets the read that meets the end need no growth.
  std::string content;
  std::size_t capacity = 64 * 1024;
  if (regular && info.st_size > 0) capacity = static_cast<std::size_t>(info.st_size) + 1;
  std::size_t size = 0;
  // Bytes before `checked` are known to be valid UTF-8. Each read is checked
  // at once, so a file that is no text (/dev/urandom) fails at its first
  // invalid byte instead of being read to the end of memory.
  std::size_t checked = 0;
  for (;;) {
    if (size == content.size()) {
      try {
        // The new room is about to be overwritten by read(): no need to fill it.
        content.resize_and_overwrite(capacity, [](char*, std::size_t room) { return room; });
        // The text of a large file is written once by read(): on huge pages
        // that costs far fewer page faults.
        huge_pages::advise(content.data(), content.size());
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
    // The file may have grown since fstat.
    if (too_large(size)) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    if (!options.utf8) {
      checked = size;
      continue;
    }
    const std::size_t complete = complete_prefix(std::string_view(content.data(), size));
    if (!text::is_valid_utf8(std::string_view(content.data() + checked, complete - checked))) {
      return std::unexpected(make_error_code(Errc::InvalidUtf8));
    }
    checked = complete;
  }
  // What is left unchecked is a character cut off by the end of the file.
  if (checked != size) return std::unexpected(make_error_code(Errc::InvalidUtf8));
  content.resize(size);
  // Only a stream read in doubling steps leaves much unused room; a regular
  // file fits exactly and is not copied again.
  if (content.capacity() - size > size / 4) content.shrink_to_fit();
  return content;
}

namespace {

bool is_system(std::error_code error) noexcept {
  return error.category() == std::system_category() || error.category() == std::generic_category();
}

// The words of the kinds trevalo names, and of our own codes.
std::optional<std::string_view> named_kind(std::error_code error) noexcept {
  if (error.category() == io_category()) {
    switch (static_cast<Errc>(error.value())) {
      case Errc::InvalidUtf8:
        return "soubor není v kódování UTF-8";
      case Errc::NotRegularFile:
        return "není obyčejný soubor";
      case Errc::Fifo:
        return "je to roura (FIFO), ne obyčejný soubor";
      case Errc::Device:
        return "je to zařízení, ne obyčejný soubor";
    }
    return std::nullopt;
  }
  if (!is_system(error)) return std::nullopt;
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
      return std::nullopt;
  }
}

// Czech words for the errno values trevalo leaves to the system's description.
std::optional<std::string_view> other_errno(int value) noexcept {
  switch (value) {
    case ELOOP:
      return "příliš mnoho úrovní symbolických odkazů";
    case ENOTDIR:
      return "část cesty není složka";
    case ENAMETOOLONG:
      return "jméno souboru je moc dlouhé";
    case ENXIO:
      return "zařízení nebo adresa neexistuje";
    case ENODEV:
      return "zařízení neexistuje";
    case EIO:
      return "chyba vstupu nebo výstupu";
    case EINTR:
      return "operace přerušena signálem";
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return "zdroj je dočasně nedostupný";
    case EEXIST:
      return "soubor už existuje";
    case ENOTEMPTY:
      return "složka není prázdná";
    case EXDEV:
      return "přesun mezi souborovými systémy není možný";
    case EMLINK:
      return "příliš mnoho pevných odkazů";
    case EMFILE:
      return "proces má otevřeno příliš mnoho souborů";
    case ENFILE:
      return "systém má otevřeno příliš mnoho souborů";
    case ETXTBSY:
      return "soubor právě běží jako program";
    case EINVAL:
      return "neplatný argument";
    case EBADF:
      return "neplatný popisovač souboru";
    case ESPIPE:
      return "v souboru nejde přeskakovat";
    case ENOTTY:
      return "operace se k zařízení nehodí";
    case EOVERFLOW:
      return "hodnota je pro datový typ moc velká";
    case EFAULT:
      return "neplatná adresa";
    case ENOEXEC:
      return "soubor nejde spustit";
    case E2BIG:
      return "seznam argumentů je moc dlouhý";
    case ESTALE:
      return "odkaz na soubor už neplatí (síťový souborový systém)";
    case ETIMEDOUT:
      return "vypršel časový limit";
    case ENOLCK:
      return "zámek není k dispozici";
    case EDEADLK:
      return "hrozí uváznutí";
    case ECANCELED:
      return "operace zrušena";
    case EILSEQ:
      return "neplatná posloupnost bajtů";
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return "v mechanice chybí médium";
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return "nesprávný druh média";
#endif
#ifdef EUCLEAN
    case EUCLEAN:
      return "souborový systém je poškozený";
#endif
#ifdef EREMOTEIO
    case EREMOTEIO:
      return "chyba vstupu nebo výstupu na vzdáleném zařízení";
#endif
    case ENODATA:
      return "data nejsou k dispozici";
    case ENOTSOCK:
      return "není to soket";
    case ECONNREFUSED:
      return "spojení odmítnuto";
    case ECONNRESET:
      return "spojení přerušeno protější stranou";
    case ENOTCONN:
      return "soket není připojen";
    case EHOSTUNREACH:
      return "počítač je nedostupný";
    case ENETDOWN:
      return "síť nefunguje";
    case ENETUNREACH:
      return "síť je nedostupná";
    case ESRCH:
      return "proces neexistuje";
    case ECHILD:
      return "proces nemá žádného potomka";
#ifdef ENOTBLK
    case ENOTBLK:
      return "je třeba blokové zařízení";
#endif
    case EDOM:
      return "argument mimo definiční obor";
    case ERANGE:
      return "výsledek mimo rozsah";
#ifdef EKEYEXPIRED
    case EKEYEXPIRED:
      return "platnost klíče vypršela";
#endif
#ifdef ENOKEY
    case ENOKEY:
      return "klíč není k dispozici";
#endif
    default:
      return std::nullopt;
  }
}

}  // namespace

bool is_not_regular_file(std::error_code error) noexcept {
  return error == Errc::NotRegularFile || error == Errc::Fifo || error == Errc::Device ||
         error == std::errc::is_a_directory;
}

std::string translate_io_error(std::error_code error) {
  if (const auto words = named_kind(error)) return std::string(*words);
  return "neznámá chyba: " + error.message();
}

std::string describe_io_error(std::error_code error) {
  if (const auto words = named_kind(error)) return std::string(*words);
  if (is_system(error)) {
    if (const auto words = other_errno(error.value())) return std::string(*words);
    return "chyba systému č. " + std::to_string(error.value());
  }
  return "chyba č. " + std::to_string(error.value()) + " (" + error.category().name() + ")";
}

std::string describe_read_error(std::error_code error, const ReadOptions& options) {
  std::string text = describe_io_error(error);
  if (error != std::errc::file_too_large || options.max_bytes == static_cast<std::size_t>(-1)) {
    return text;
  }
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * kKiB;
  const std::size_t limit = options.max_bytes;
  const std::string amount =
      limit >= kMiB && limit % kMiB == 0   ? std::to_string(limit / kMiB) + " MiB"
      : limit >= kKiB && limit % kKiB == 0 ? std::to_string(limit / kKiB) + " KiB"
                                           : std::to_string(limit) + " B";
  return text + " (nejvýš " + amount + ")";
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
    : sink_(sink),
      buffer_(std::make_unique<char[]>(capacity < 32 ? 32 : capacity)),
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
