// A minimal client for the protocol tests: starts the real trevalo-lsp with
// pipes for standard input and output, frames and sends messages, and reads
// the server's messages back with a deadline, so a server that hangs fails
// the test instead of blocking it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lsp_test {

using Json = nlohmann::json;

class Client {
 public:
  // Starts the server in `directory`.
  explicit Client(const std::string& directory = "/");
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends raw bytes (for broken framing) or one framed message.
  void send_bytes(std::string_view bytes);
  void send(const Json& message);
  void notify(const std::string& method, Json params);
  // Sends a request and waits for its response (result or error member),
  // keeping the notifications that arrive meanwhile.
  Json request(const std::string& method, Json params);
  // The response to the request with `id`.
  Json response(const Json& id);
  // The next notification `method` (an earlier kept one first).
  Json notification(const std::string& method);
  // initialize and initialized.
  Json initialize(Json options = nullptr, Json capabilities = Json::object());

  // The next message from the server, or a failed test after the deadline.
  Json read();
  // True when nothing arrives within `wait`.
  bool quiet(std::chrono::milliseconds wait);
  // Closes the server's input and returns its exit status.
  int finish();

 private:
  bool read_frame(std::string& body, std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int to_server_ = -1;
  int from_server_ = -1;
  int next_id_ = 1;
  std::string pending_;
  std::deque<Json> kept_;
};

// A fresh temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }
  // Writes `name` in the directory and returns its file URI.
  std::string write(const std::string& name, std::string_view content) const;
  [[nodiscard]] std::string uri(const std::string& name) const {
    return "file://" + path_ + "/" + name;
  }

 private:
  std::string path_;
};

// The text of a file of the source tree.
[[nodiscard]] std::string source_file(const std::string& relative_path);

}  // namespace lsp_test
