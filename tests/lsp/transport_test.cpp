// The message reader: framing, messages split across reads, and recovery
// from every kind of broken header or length.
#include "transport.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace trevalo::lsp {
namespace {

using Kind = TransportError::Kind;

// Everything the reader makes of `bytes`: bodies as they are, errors as "!Kind".
std::vector<std::string> read_all(std::string_view bytes, std::size_t chunk,
                                  std::size_t max_body = kMaxBody) {
  MemorySource source(bytes, chunk);
  MessageReader reader(source, max_body);
  std::vector<std::string> out;
  // Each call gives one body or one error, so 100 rounds are ample for these short inputs. A
  // reader that repeats an error without consuming bytes fails the test here instead of hanging
  // it.
  for (int guard = 0; guard < 100; ++guard) {
    auto message = reader.next();
    if (message) {
      out.push_back(*message);
      continue;
    }
    switch (message.error().kind) {
      case Kind::EndOfStream:
        // A clean end adds no entry, so empty input gives an empty list, while a message of length
        // 0 gives a list holding one empty string.
        return out;
      case Kind::Truncated:
        out.push_back("!Truncated");
        return out;
      case Kind::BadHeader:
        out.push_back("!BadHeader");
        // This leaves only the switch: the loop calls the reader again, so whatever it recovers
        // after the error lands in the list too.
        break;
      case Kind::MissingLength:
        out.push_back("!MissingLength");
        break;
      case Kind::TooLarge:
        out.push_back("!TooLarge");
        break;
    }
  }
  ADD_FAILURE() << "the reader does not come to an end";
  return out;
}

// One input and the list read_all must return for it, whatever the chunk size.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;
};

TEST(Transport, FramesAndRecovers) {
  const Case cases[] = {
      {"one message", "Content-Length: 2\r\n\r\n{}", {"{}"}},
      {"two in a row", "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]", {"{}", "[1]"}},
      {"other headers and any case",
       "content-length:  4 \r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\nnull",
       {"null"}},
      {"bare line feeds", "Content-Length: 2\n\n{}", {"{}"}},
      {"stray line ends between messages", "\r\n\r\nContent-Length: 2\r\n\r\n{}", {"{}"}},
      {"empty body", "Content-Length: 0\r\n\r\n", {""}},
      {"nothing", "", {}},
      {"end inside the header", "Content-Length: 2\r\n", {"!Truncated"}},
      {"end inside the body", "Content-Length: 10\r\n\r\n{}", {"!Truncated"}},
      {"length not a number",
       "Content-Length: 2x\r\n\r\nContent-Length: 2\r\n\r\n{}",
       {"!BadHeader", "{}"}},
      {"negative length", "Content-Length: -2\r\n\r\n", {"!BadHeader"}},
      {"no length", "Content-Type: x\r\n\r\nContent-Length: 2\r\n\r\n{}", {"!MissingLength", "{}"}},
      {"not a header", "hello\r\n\r\nContent-Length: 2\r\n\r\n{}", {"!BadHeader", "{}"}},
      // A length one too small leaves "}" before the next header: the next
      // message is found inside that line.
      {"length too small",
       "Content-Length: 1\r\n\r\n{}Content-Length: 2\r\n\r\n[]",
       {"{", "!BadHeader", "[]"}},
      {"length overflowing", "Content-Length: 99999999999999999999999\r\n\r\n", {"!BadHeader"}},
  };
  for (const Case& c : cases) {
    // Chunk 1 can part "\r" from "\n" and cut header names and numbers; 4096 is longer than any
    // input in the table.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      EXPECT_EQ(read_all(c.bytes, chunk), c.expected);
    }
  }
}

TEST(Transport, SkipsABodyAboveTheLimit) {
  const std::string bytes =
      "Content-Length: 20\r\n\r\n" + std::string(20, 'x') + "Content-Length: 2\r\n\r\n{}";
  // All 20 bytes of the refused body must be dropped: left in place, the x's would run into the
  // next header line and spoil it. The parentheses keep the comma in the braces from splitting the
  // macro's arguments.
  EXPECT_EQ(read_all(bytes, 7, 10), (std::vector<std::string>{"!TooLarge", "{}"}));
}

TEST(Transport, ReadsALargeBodyWhole) {
  const std::string body(3 << 20, 'a');
  // The body is 3,145,728 bytes, 48 chunks' worth, and must fit the default kMaxBody. The small
  // second message shows that reading stopped exactly at the body's end.
  const auto out = read_all(frame(body) + frame("{}"), 65536);
  // Stops the test here on a wrong count, before out[0] and out[1] are indexed.
  ASSERT_EQ(out.size(), 2U);
  EXPECT_EQ(out[0], body);
  EXPECT_EQ(out[1], "{}");
}

TEST(Transport, FrameWritesTheLengthInBytes) {
  // Six characters but eight bytes: ž and ť take two each in UTF-8, and the quotes count as well.
  EXPECT_EQ(frame("\"žluť\""), "Content-Length: 8\r\n\r\n\"žluť\"");
}

// Pieces of every size against the writer's buffer: small ones gathered,
// ones that fill it, ones larger than it written straight through.
TEST(Transport, WriterSendsPiecesAsOneFrame) {
  const std::size_t buffer = MessageWriter::kBuffer;
  const std::vector<std::vector<std::size_t>> cases = {
      {},
      {1},
      {buffer - 24},
      {buffer - 23, 1},
      {buffer},
      {3, buffer + 1, 5},
      {1000, 1000, buffer / 2, buffer / 2, 2 * buffer, 1},
  };
  io::StringSink out;
  MessageWriter writer(out);
  std::string expected;
  for (const auto& sizes : cases) {
    std::vector<std::string> pieces;
    std::string body;
    for (const std::size_t size : sizes) {
      pieces.emplace_back(size, static_cast<char>('a' + pieces.size()));
      body += pieces.back();
    }
    EXPECT_TRUE(writer.write(body.size(), [&](const PieceSink& sink) {
      for (const std::string& piece : pieces) sink(piece);
    }));
    EXPECT_TRUE(writer.write("{}"));
    expected += frame(body) + frame("{}");
  }
  EXPECT_TRUE(out.data == expected) << out.data.size() << " bytes, not " << expected.size();
}

TEST(Transport, WriterSaysWhenTheSinkFails) {
  struct Failing final : io::Sink {
    std::expected<void, std::error_code> write_all(std::string_view) override {
      return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    }
  } out;
  MessageWriter writer(out);
  EXPECT_FALSE(writer.write("{}"));
  EXPECT_FALSE(writer.write(2, [](const PieceSink& sink) { sink("{}"); }));
}

}  // namespace
}  // namespace trevalo::lsp
