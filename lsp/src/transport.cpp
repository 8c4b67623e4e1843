#include "transport.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

#include "trevalo/internal_error.hpp"

namespace trevalo::lsp {
namespace {

constexpr std::size_t kChunk = std::size_t{64} << 10;
constexpr std::string_view kLengthHeader = "Content-Length:";

bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

std::string_view trim_blanks(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Content-Length's value: decimal digits only.
std::optional<std::size_t> parse_length(std::string_view value) noexcept {
  std::size_t length = 0;
  const char* last = value.data() + value.size();
  const auto [end, error] = std::from_chars(value.data(), last, length);
  // The check of the first character demands a digit, `end != last` rejects a tail as in "12a",
  // and a number too large for size_t comes back as an error.
  if (value.empty() || value.front() < '0' || value.front() > '9' || error != std::errc{} ||
      end != last) {
    return std::nullopt;
  }
  return length;
}

}  // namespace

std::size_t MemorySource::read(std::span<char> buffer) {
  // The smallest of three limits wins: 10 bytes with a chunk of 4 and a large buffer come out as
  // 4, 4, 2 and then 0, which means the end.
  const std::size_t count = std::min({buffer.size(), bytes_.size(), chunk_});
  std::memcpy(buffer.data(), bytes_.data(), count);
  bytes_.remove_prefix(count);
  return count;
}

bool MessageReader::fill(std::size_t count) {
  if (buffer_.size() - pos_ >= count) return true;
  // The kept bytes move here, and pos_ moves with them: with mark_ 100 and pos_ 130, the next
  // unread byte is at 30 afterwards.
  if (mark_ > 0) {
    buffer_.erase(0, mark_);
    pos_ -= mark_;
    mark_ = 0;
  }
  // Room for the whole of what is missing at once, so that a large body is
  // read straight into place.
  std::size_t filled = buffer_.size();
  // With 100 bytes held, pos_ at 40 and 1,000,000 wanted, the buffer grows to 1,000,040; for one
  // missing byte it grows by kChunk.
  buffer_.resize(std::max(filled + kChunk, pos_ + count));
  while (filled - pos_ < count) {
    const std::size_t got =
        source_.read(std::span<char>(buffer_.data() + filled, buffer_.size() - filled));
    if (got == 0) break;
    filled += got;
  }
  // Cuts off the unfilled tail, because the other methods take buffer_.size() as the end of the
  // real data.
  buffer_.resize(filled);
  return filled - pos_ >= count;
}

std::optional<std::string_view> MessageReader::read_line() {
  mark_ = pos_;
  std::size_t searched = pos_;
  for (;;) {
    const void* feed = std::memchr(buffer_.data() + searched, '\n', buffer_.size() - searched);
    if (feed != nullptr) {
      const auto end = static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.data());
      std::string_view line = std::string_view(buffer_).substr(mark_, end - mark_);
      pos_ = end + 1;
      if (line.ends_with('\r')) line.remove_suffix(1);
      return line;
    }
    // The search resumes behind the bytes already looked at, so a line that arrives in many pieces
    // is not rescanned from its start.
    searched = buffer_.size();
    if (searched - mark_ > std::max(max_body_, kChunk)) {
      mark_ = pos_ = searched;  // a runaway line: drop what came so far
      return std::string_view(":");
    }
    // With everything marked as read, fill(1) has to fetch new bytes, while mark_ still protects
    // the beginning of the line.
    pos_ = searched;
    if (!fill(1)) return std::nullopt;
    searched = pos_;  // the refill moved the kept bytes to the front
  }
}

bool MessageReader::skip(std::size_t count) {
  while (count > 0) {
    // Moving mark_ along lets each refill throw away what was skipped so far, so the buffer does
    // not grow to the size of the body.
    mark_ = pos_;
    if (pos_ == buffer_.size() && !fill(1)) return false;
    const std::size_t take = std::min(count, buffer_.size() - pos_);
    pos_ += take;
    count -= take;
  }
  mark_ = pos_;
  return true;
}

std::expected<std::string, TransportError> MessageReader::next() {
  using Kind = TransportError::Kind;
  std::optional<std::size_t> length;
  bool bad = false;
  bool started = false;
  std::string detail;
  for (;;) {
    const auto read = read_line();
    if (!read) {
      return std::unexpected(TransportError{started ? Kind::Truncated : Kind::EndOfStream});
    }
    const std::string_view line = *read;
    if (line.empty()) {
      if (!started) continue;  // stray line ends between messages
      break;
    }
    started = true;
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    if (colon != std::string_view::npos && equals_ignoring_case(name, "Content-Length")) {
      // A later Content-Length replaces an earlier one, but `bad` stays set once a line has
      // failed.
      length = parse_length(trim_blanks(line.substr(colon + 1)));
      if (!length) {
        bad = true;
        detail = "Content-Length is not a number: " + std::string(line.substr(0, 200));
      }
      continue;
    }
    // A message may start inside a line that is no header: the rest of a
    // body whose Content-Length was too small. Go back to that start.
    const std::size_t found = line.find(kLengthHeader, 1);
    if (found != std::string_view::npos) {
      // The line starts at mark_, so `{"a":1}Content-Length: 5` gives found = 7 and the next call
      // begins at that header.
      pos_ = mark_ + found;
      mark_ = pos_;
      return std::unexpected(TransportError{
          Kind::BadHeader, "junk before a message: " +
                               std::string(line.substr(0, std::min<std::size_t>(found, 200)))});
    }
    if (colon != std::string_view::npos && colon > 0 &&
        name.find_first_of(" \t{}\"") == std::string_view::npos) {
      continue;  // another header (Content-Type): nothing to do with it
    }
    // Reading goes on to the empty line before the error is returned, so that the next call does
    // not begin in the middle of this block.
    bad = true;
    detail = "not a header line: " + std::string(line.substr(0, 200));
  }
  mark_ = pos_;
  if (bad) return std::unexpected(TransportError{Kind::BadHeader, std::move(detail)});
  if (!length) return std::unexpected(TransportError{Kind::MissingLength, "no Content-Length"});
  if (*length > max_body_) {
    if (!skip(*length)) return std::unexpected(TransportError{Kind::Truncated});
    return std::unexpected(
        TransportError{Kind::TooLarge, "message of " + std::to_string(*length) + " bytes skipped"});
  }
  if (!fill(*length)) return std::unexpected(TransportError{Kind::Truncated});
  std::string body = buffer_.substr(pos_, *length);
  pos_ += *length;
  mark_ = pos_;
  return body;
}

namespace {

// Appends the header of a message whose body is `length` bytes.
void append_header(std::string& out, std::size_t length) {
  out += "Content-Length: ";
  out += std::to_string(length);
  out += "\r\n\r\n";
}

}  // namespace

std::string frame(std::string_view body) {
  std::string out;
  append_header(out, body.size());
  out.append(body);
  return out;
}

MessageWriter::MessageWriter(io::Sink& sink) : sink_(sink) {
  buffer_.reserve(kBuffer);
}

bool MessageWriter::write(std::string_view body) {
  return write(body.size(), [body](const PieceSink& sink) { sink(body); });
}

bool MessageWriter::write(std::size_t length, const BodyPieces& body) {
  buffer_.clear();  // keeps its room
  append_header(buffer_, length);
  std::size_t written = 0;
  body([&](std::string_view piece) {
    written += piece.size();
    if (buffer_.size() + piece.size() > kBuffer) {
      flush();
      if (piece.size() >= kBuffer) {  // a whole large body: straight to the sink
        failed_ = failed_ || !sink_.write_all(piece).has_value();
        return;
      }
    }
    buffer_.append(piece);
  });
  // A wrong length would leave the client reading every later message askew.
  if (written != length) internal_error("a message body is not as long as its Content-Length");
  flush();
  return !failed_;
}

void MessageWriter::flush() {
  if (!buffer_.empty()) failed_ = failed_ || !sink_.write_all(buffer_).has_value();
  buffer_.clear();
}

}  // namespace trevalo::lsp
