// Fuzz target: the language server's message reader and everything behind it.
//
// Data: byte 0 chooses how many bytes the source hands out per read (1 to
// 256); the rest is the byte stream a client sends. Every message that the
// reader takes out goes to a server whose input file, for any program, is a
// fixed two-row input of three cores, so valid programs also run.
//
// Invariants:
// - the reader comes to an end, taking at least one byte for every result
//   that is not the end of the stream;
// - the messages and errors read do not depend on how the bytes are split
//   between reads (compared with one byte per read);
// - everything the server sends is valid JSON-RPC 2.0: an object with
//   "jsonrpc": "2.0" and either a method (a notification) or an id with
//   exactly one of result and error;
// - the server answers each request with a well-formed id exactly once;
// - what the server sends for one message is at most a fixed multiple of
//   what it has received so far (no answer grows with the square of a document).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "server.hpp"
#include "transport.hpp"

namespace {

using trevalo::fuzz::check;
using trevalo::lsp::MemorySource;
using trevalo::lsp::MessageReader;
using trevalo::lsp::TransportError;

// What a reader makes of the bytes: bodies as they are, errors as "\x01" and the kind.
std::vector<std::string> read_all(std::string_view bytes, std::size_t chunk) {
  MemorySource source(bytes, chunk);
  MessageReader reader(source, 1 << 16);
  std::vector<std::string> out;
  for (std::size_t results = 0;; ++results) {
    check(results <= bytes.size() + 1, "each result consumes input");
    auto message = reader.next();
    if (message) {
      out.push_back(std::move(*message));
      continue;
    }
    out.push_back(std::string("\x01") +
                  static_cast<char>('0' + static_cast<int>(message.error().kind)));
    if (message.error().is_end()) return out;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return -1;
  const std::size_t chunk = std::size_t{data[0]} + 1;
  const std::string_view bytes = trevalo::fuzz::as_text(data + 1, size - 1);

  const std::vector<std::string> messages = read_all(bytes, chunk);
  check(messages == read_all(bytes, 1), "the split between reads changes nothing");

  std::vector<std::string> sent;
  trevalo::lsp::Server server(trevalo::lsp::Environment{
      .send = [&](std::string_view body) { sent.emplace_back(body); },
      .send_pieces = nullptr,
      .read_file =
          [](const std::string&) {
            return std::expected<std::string, std::error_code>("1 2 3\n4 5 6\n");
          },
      .log = nullptr,
      .stamp = nullptr,
      // The fuzzer's commands must not write files.
      .create_file = nullptr,
      // Texts that name the guide's sections link them.
      .guide = "file:///usr/share/doc/trevalo/jazyk.md",
  });
  std::size_t requests = 0;
  std::size_t received = 0;
  // Per byte received: a one-byte reference "1" of a line "+ 1 1" becomes a
  // range and a message of some two hundred bytes.
  constexpr std::size_t kOutputPerInputByte = 256;
  constexpr std::size_t kOutputAllowance = 16 << 10;  // initialize's capabilities and the like
  for (const std::string& message : messages) {
    if (message.starts_with('\x01')) continue;
    const auto parsed = nlohmann::json::parse(message, nullptr, false);
    const bool is_request = parsed.is_object() && parsed.contains("method") &&
                            parsed.contains("id") && parsed["method"].is_string() &&
                            (parsed["id"].is_number_integer() || parsed["id"].is_string());
    const bool ends = parsed.is_object() && parsed.value("method", nlohmann::json()) == "exit";
    const std::size_t before = sent.size();
    received += message.size();
    server.receive(message);
    std::size_t output = 0;
    for (std::size_t i = before; i < sent.size(); ++i) output += sent[i].size();
    check(output <= kOutputPerInputByte * received + kOutputAllowance,
          "the output for one message is bounded by the input so far");
    if (is_request) {
      ++requests;
      std::size_t answers = 0;
      for (std::size_t i = before; i < sent.size(); ++i) {
        const auto reply = nlohmann::json::parse(sent[i], nullptr, false);
        if (reply.is_object() && !reply.contains("method") && reply["id"] == parsed["id"])
          ++answers;
      }
      check(answers == 1, "one answer per request");
    }
    if (ends || server.done()) break;
  }
  for (const std::string& body : sent) {
    const auto reply = nlohmann::json::parse(body, nullptr, false);
    check(reply.is_object() && reply.value("jsonrpc", "") == "2.0", "JSON-RPC 2.0 objects only");
    if (reply.contains("method")) {
      check(!reply.contains("id"), "the server sends no requests");
      continue;
    }
    check(reply.contains("id") && (reply.contains("result") != reply.contains("error")),
          "a response has an id and exactly one of result and error");
  }
  (void)requests;
  return 0;
}
