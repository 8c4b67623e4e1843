#include "lsp_client.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace lsp_test {
namespace {

constexpr auto kDeadline = std::chrono::seconds(20);

}  // namespace

Client::Client(const std::string& directory) {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves close-on-exec off on the copies, so the child keeps only descriptors 0 and 1 of
  // the pipes. If it inherited in[1] too, it would hold its own input open and never see the end
  // that finish() signals.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  char* argv[] = {const_cast<char*>("trevalo-lsp"), nullptr};
  const int error = ::posix_spawn(&pid_, TREVALO_LSP_BINARY, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (error != 0) throw std::runtime_error("cannot start " TREVALO_LSP_BINARY);
  to_server_ = in[1];
  from_server_ = out[0];
  ::signal(SIGPIPE, SIG_IGN);
}

Client::~Client() {
  if (to_server_ >= 0) ::close(to_server_);
  if (from_server_ >= 0) ::close(from_server_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Client::send_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(to_server_, bytes.data(), bytes.size());
    if (written < 0) {
      // A write may take only part of the bytes, so the loop goes on with the rest. With SIGPIPE
      // ignored, a dead server shows up here as an error instead of killing the test process.
      if (errno == EINTR) continue;
      ADD_FAILURE() << "the server stopped reading";
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void Client::send(const Json& message) {
  const std::string body = message.dump();
  send_bytes("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void Client::notify(const std::string& method, Json params) {
  send(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

Json Client::request(const std::string& method, Json params) {
  const int id = next_id_++;
  send(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
  return response(id);
}

Json Client::response(const Json& id) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    // The server numbers its own requests independently, so an equal id is not enough: a message
    // with a method is a request, not the response.
    if (it->contains("id") && (*it)["id"] == id && !it->contains("method")) {
      Json found = std::move(*it);
      kept_.erase(it);
      return found;
    }
  }
  for (;;) {
    Json message = read();
    if (message.is_null()) return message;
    if (message.contains("id") && message["id"] == id && !message.contains("method"))
      return message;
    kept_.push_back(std::move(message));
  }
}

Json Client::notification(const std::string& method) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    // Only the method is compared, so a request from the server, such as
    // client/registerCapability, is found here too, with its id intact.
    if (it->value("method", "") == method) {
      Json found = std::move(*it);
      kept_.erase(it);
      return found;
    }
  }
  for (;;) {
    Json message = read();
    if (message.is_null() || message.value("method", "") == method) return message;
    kept_.push_back(std::move(message));
  }
}

Json Client::initialize(Json options, Json capabilities) {
  Json params = {
      {"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", std::move(capabilities)}};
  if (!options.is_null()) params["initializationOptions"] = std::move(options);
  Json reply = request("initialize", std::move(params));
  notify("initialized", Json::object());
  return reply;
}

bool Client::read_frame(std::string& body, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const std::size_t header_end = pending_.find("\r\n\r\n");
    if (header_end != std::string::npos) {
      const std::size_t at = pending_.find("Content-Length: ");
      if (at != 0)
        throw std::runtime_error("server sent no Content-Length first: " + pending_.substr(0, 80));
      // The prefix is 16 characters long. For "Content-Length: 5" header_end is 17, so one digit
      // is read, and the frame is complete at 17 + 4 + 5 = 26 bytes. Bytes after it stay in
      // pending_ for the next call.
      const std::size_t length = std::stoul(pending_.substr(16, header_end - 16));
      if (pending_.size() >= header_end + 4 + length) {
        body = pending_.substr(header_end + 4, length);
        pending_.erase(0, header_end + 4 + length);
        return true;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{.fd = from_server_, .events = POLLIN, .revents = 0};
    // On a timeout or an interrupting signal the loop starts over and works out the time left
    // again.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[65536];
    const ssize_t got = ::read(from_server_, chunk, sizeof chunk);
    if (got <= 0) return false;
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
}

Json Client::read() {
  std::string body;
  if (!read_frame(body, std::chrono::steady_clock::now() + kDeadline)) {
    ADD_FAILURE() << "no message from the server";
    return nullptr;
  }
  return Json::parse(body);
}

bool Client::quiet(std::chrono::milliseconds wait) {
  std::string body;
  if (!read_frame(body, std::chrono::steady_clock::now() + wait)) return true;
  // The message that broke the silence is kept, so a later wait can still find it.
  kept_.push_back(Json::parse(body));
  return false;
}

int Client::finish() {
  ::close(to_server_);
  to_server_ = -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the server did not end";
      // pid_ stays set here, so the destructor still kills and reaps the process.
      return -1;
    }
    ::usleep(2000);
  }
  // The process is reaped and its number may be reused, so the destructor must not signal it.
  pid_ = -1;
  // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "trevalo-lsp-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so afterwards pattern holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, std::string_view content) const {
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the URI is returned.
  std::ofstream(path_ + "/" + name, std::ios::binary) << content;
  return uri(name);
}

std::string source_file(const std::string& relative_path) {
  std::ifstream file(std::string(TREVALO_SOURCE_DIR) + "/" + relative_path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace lsp_test
