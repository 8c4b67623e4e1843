// Large answers written in pieces: the bytes on the wire are those of the
// whole answer framed at once, and every Content-Length is its body's length.
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server.hpp"
#include "transport.hpp"
#include "trevalo/platform/io.hpp"

namespace trevalo::lsp {
namespace {

// A program that runs, one label on every line: an answer of hints or of the
// outline several times the writer's buffer.
std::string running_program(std::size_t lines) {
  std::string text = "h0: input 1\n";
  for (std::size_t i = 1; i < lines; ++i) {
    text += "h" + std::to_string(i) + ": + h" + std::to_string(i - 1) + " 1\n";
  }
  return text;
}

std::string message(const Json& value) {
  return value.dump();
}

// Every byte the server writes for an open document's hints of every line
// and its outline: through MessageWriter in pieces as trevalo-lsp does, or
// each answer joined whole and framed.
std::string wire(bool in_pieces, std::size_t lines) {
  io::StringSink out;
  MessageWriter writer(out);
  Environment environment{
      .send =
          [&](std::string_view body) {
            if (in_pieces) {
              EXPECT_TRUE(writer.write(body));
            } else {
              out.data += frame(body);
            }
          },
      .send_pieces = nullptr,
      .read_file = [](const std::string&) -> std::expected<std::string, std::error_code> {
        return "1 2 3 4 5 6 7 8\n";
      },
      .log = nullptr,
      .stamp = nullptr,
      .create_file = nullptr,
      .guide = {},
  };
  if (in_pieces) {
    environment.send_pieces = [&](std::size_t length, const BodyPieces& body) {
      EXPECT_TRUE(writer.write(length, body));
    };
  }
  Server server(std::move(environment));
  const Json document = {{"uri", "file:///tmp/velky.txt"}};
  server.receive(message(
      {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}}));
  server.receive(message({{"jsonrpc", "2.0"},
                          {"method", "textDocument/didOpen"},
                          {"params",
                           {{"textDocument",
                             {{"uri", "file:///tmp/velky.txt"},
                              {"version", 1},
                              {"text", running_program(lines)}}}}}}));
  server.receive(message({{"jsonrpc", "2.0"},
                          {"id", 2},
                          {"method", "textDocument/inlayHint"},
                          {"params",
                           {{"textDocument", document},
                            {"range",
                             {{"start", {{"line", 0}, {"character", 0}}},
                              {"end", {{"line", lines}, {"character", 0}}}}}}}}));
  server.receive(message({{"jsonrpc", "2.0"},
                          {"id", 3},
                          {"method", "textDocument/documentSymbol"},
                          {"params", {{"textDocument", document}}}}));
  return std::move(out.data);
}

// The bodies of `bytes`, each read by its header's Content-Length, which
// must end exactly where the next message (or the stream) starts.
std::vector<std::string> bodies(std::string_view bytes) {
  std::vector<std::string> out;
  while (!bytes.empty()) {
    constexpr std::string_view kHeader = "Content-Length: ";
    EXPECT_TRUE(bytes.starts_with(kHeader));
    if (!bytes.starts_with(kHeader)) return out;
    bytes.remove_prefix(kHeader.size());
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), length);
    bytes.remove_prefix(static_cast<std::size_t>(end - bytes.data()));
    EXPECT_TRUE(bytes.starts_with("\r\n\r\n"));
    bytes.remove_prefix(4);
    EXPECT_LE(length, bytes.size());
    if (length > bytes.size()) return out;
    out.emplace_back(bytes.substr(0, length));
    bytes.remove_prefix(length);
    EXPECT_TRUE(bytes.empty() || bytes.starts_with(kHeader)) << "body longer than its length";
    EXPECT_TRUE(Json::accept(out.back())) << "body shorter than its length";
  }
  return out;
}

TEST(StreamedAnswer, SendsTheBytesOfTheWholeAnswer) {
  constexpr std::size_t kLines = 3000;
  const std::string whole = wire(false, kLines);
  const std::string streamed = wire(true, kLines);
  EXPECT_TRUE(streamed == whole) << "streamed " << streamed.size() << " bytes, whole "
                                 << whole.size();
  const std::vector<std::string> sent = bodies(streamed);
  ASSERT_EQ(sent.size(), 4U);  // initialize, diagnostics, hints, outline
  for (const std::size_t answer : {2U, 3U}) {
    // Several of the writer's buffers each.
    EXPECT_GT(sent[answer].size(), 3 * MessageWriter::kBuffer) << answer;
    const Json parsed = Json::parse(sent[answer]);
    EXPECT_EQ(parsed["id"], answer);
    EXPECT_EQ(parsed["result"].size(), kLines) << answer;
  }
  EXPECT_EQ(Json::parse(sent[2])["result"][kLines - 1]["position"]["line"], kLines - 1);
}

}  // namespace
}  // namespace trevalo::lsp
