// The base protocol's framing: each message is a header block of
// "Name: value" lines ended by an empty line, then exactly Content-Length
// bytes of JSON. The reader never trusts the header: it bounds every line and
// every body, and after a broken message it finds the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "trevalo/platform/io.hpp"

namespace trevalo::lsp {

// Where the reader gets its bytes from (standard input, a test's buffer).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills a prefix of `buffer`; returns how much, 0 only at the end of the stream.
  [[nodiscard]] virtual std::size_t read(std::span<char> buffer) = 0;
};

// A source over bytes in memory, handed out in chunks of at most `chunk`
// bytes so that tests and the fuzzer also exercise messages split across reads.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t chunk = 4096) noexcept
      : bytes_(bytes), chunk_(chunk == 0 ? 1 : chunk) {}
  [[nodiscard]] std::size_t read(std::span<char> buffer) override;

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

// Why no message body came out of the stream.
struct TransportError {
  enum class Kind : std::uint8_t {
    EndOfStream,    // the stream ended between two messages (the normal end)
    Truncated,      // the stream ended inside a header block or a body
    BadHeader,      // a header line is not "Name: value", or Content-Length is no number
    MissingLength,  // a header block without Content-Length
    TooLarge,       // Content-Length above the limit; the body was skipped
  };
  Kind kind;
  std::string detail{};  // for the server's log

  [[nodiscard]] bool is_end() const noexcept {
    return kind == Kind::EndOfStream || kind == Kind::Truncated;
  }
};

inline constexpr std::size_t kMaxBody = std::size_t{64} << 20;

class MessageReader {
 public:
  explicit MessageReader(ByteSource& source, std::size_t max_body = kMaxBody) noexcept
      : source_(source), max_body_(max_body) {}

  // The next message body. After any error but the end of the stream the
  // reader stands at the start of what may be the next message, so the caller
  // can report the error and go on.
  [[nodiscard]] std::expected<std::string, TransportError> next();
  // True when bytes already read wait in the buffer (the next message may be whole).
  [[nodiscard]] bool buffered() const noexcept { return pos_ < buffer_.size(); }

 private:
  // Makes at least `count` unread bytes available; false at the end of the stream.
  bool fill(std::size_t count);
  // The next line, without its line ending, as a view into the buffer that
  // stays valid until the next read; nullopt at the end of the stream. A line
  // longer than the body limit is dropped whole and read as an empty name.
  std::optional<std::string_view> read_line();
  // Drops `count` bytes of the stream (a body too large to keep).
  bool skip(std::size_t count);

  ByteSource& source_;
  std::size_t max_body_;
  std::string buffer_;
  std::size_t pos_ = 0;   // the first unread byte
  std::size_t mark_ = 0;  // bytes from here on are kept when the buffer is refilled
};

// The bytes that carry `body` as one message: the header and the body.
[[nodiscard]] std::string frame(std::string_view body);

// Where each piece of a message body goes, in order.
using PieceSink = std::function<void(std::string_view piece)>;
// Hands a body out in pieces; it may be asked more than once (to size the
// body, then to send it) and gives the same pieces each time.
using BodyPieces = std::function<void(const PieceSink& sink)>;

// Writes messages as frame() makes them, through one buffer kept from
// message to message: an answer of many MB goes out in pieces as it is
// written, never held whole, and no body is copied to put its header before it.
class MessageWriter {
 public:
  static constexpr std::size_t kBuffer = std::size_t{64} << 10;

  explicit MessageWriter(io::Sink& sink);
  // One message; false once a write to the sink has failed.
  bool write(std::string_view body);
  // One message whose body, handed out by `body`, is exactly `length` bytes
  // (anything else is a bug in whoever sized it, and ends the process).
  bool write(std::size_t length, const BodyPieces& body);

 private:
  void flush();

  io::Sink& sink_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace trevalo::lsp
