// The language server: the lifecycle (initialize, shutdown, exit), the open
// documents with full text sync, the client's settings, and one table that
// maps each method to its handler. Each feature lives in features/ and sees
// only a document and the library's analysis of it, never JSON-RPC.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "document.hpp"
#include "input_watch.hpp"
#include "live_input.hpp"
#include "protocol.hpp"
#include "to_proto.hpp"
#include "transport.hpp"

namespace trevalo::lsp {

// What the server needs from the world around it.
struct Environment {
  // Sends one message body (the caller frames it).
  std::function<void(std::string_view body)> send;
  // Sends one message whose body of exactly `length` bytes is handed out in
  // pieces (a large answer). None: the pieces are joined and sent by `send`.
  std::function<void(std::size_t length, const BodyPieces& body)> send_pieces;
  // Reads the input file beside a program, or says why it cannot.
  ReadFile read_file;
  // One line for the server's log (standard error).
  std::function<void(std::string_view line)> log;
  // The stamp of a file, to notice that the input beside a program changed
  // (none: the input is read again only when the program changes).
  StampFile stamp;
  // Creates a file that is not there yet (EEXIST when it is), for the quick
  // fix that writes a program's input file.
  std::function<std::expected<void, std::error_code>(const std::string& path,
                                                     std::string_view text)>
      create_file;
  // The URI of the installed guide, which texts naming its sections link to
  // unless the settings say otherwise (empty: none is installed).
  std::string guide;
};

class Server {
 public:
  explicit Server(Environment environment);

  // Handles one message body. With `more_waiting` (more bytes have arrived
  // behind it), a request for an outline, lenses, hints or highlights waits
  // until they are read: a change of its document then answers it as stale
  // at once, so the change's diagnostics never wait behind it, and
  // $/cancelRequest answers it as cancelled.
  void receive(std::string_view body, bool more_waiting = false);
  // Handles a message that the transport could not read (logged, then ignored).
  void receive_error(const TransportError& error);
  // Called while the client is silent: notices changed input files by their
  // stamps where the client does not watch them.
  void idle();

  // True once "exit" has arrived.
  [[nodiscard]] bool done() const noexcept { return done_; }
  // 0 when "shutdown" came before "exit", else 1.
  [[nodiscard]] int exit_status() const noexcept { return shutdown_ ? 0 : 1; }

 private:
  struct Method;
  using Reply = std::expected<Result, RpcError>;

  // Notifications may take what they keep out of `message` (a document's text).
  void handle(Json& message);
  void dispatch(Json& message);
  // The waiting requests that `message` cancels or makes stale, answered so.
  void settle_waiting(const Json& message);
  void answer_waiting();
  void respond(const Json& id, Reply reply);
  void notify(std::string_view method, Json params);
  void send_pieces(const BodyPieces& body);
  // The document of a request's params.textDocument.uri.
  [[nodiscard]] std::expected<Document*, RpcError> document_of(const Json& params);
  void publish_diagnostics(Document& document);
  void refresh(Document& document);
  // Following the input files (server_input.cpp): the client's abilities,
  // watching the files through the client or comparing their stamps, and
  // asking the client to draw the hints again.
  void read_client_capabilities(const Json& capabilities);
  void watch_inputs();
  void follow_input(Document& document);
  void note_input_stamp(const Document& document);
  void refresh_hints();
  void did_change_watched_files(Json& params);
  void request(std::string_view method, Json params);

  // The answer to a request of `method`.
  Reply answer(const Method& method, const Json& params);

  // Exercises (server_exercise.cpp): finding the program's exercise, the
  // check of its public tests on saving and by the code lens's command.
  void link_exercise(Document& document);
  void use_exercise_input(Document& document);
  void check_exercise_and_report(Document& document);
  Reply execute_command(const Json& params);
  Reply check_command(Document& document);
  Reply create_input_command(Document& document);

  Reply initialize(const Json& params);
  Reply shutdown(const Json& params);

  void initialized(Json& params);
  void exit(Json& params);
  void did_open(Json& params);
  void did_change(Json& params);
  void did_save(Json& params);
  void did_close(Json& params);
  void did_change_configuration(Json& params);
  void ignore(Json& params);

  static const Method kMethods[];

  static constexpr std::size_t kMaxWaiting = 64;
  std::vector<Json> waiting_;  // requests waiting for the messages behind them

  Environment env_;
  std::unordered_map<std::string, Document> documents_;
  Settings settings_;
  bool client_watches_inputs_ = false;
  bool client_refreshes_hints_ = false;
  to_proto::Formats formats_;
  std::int64_t next_request_id_ = 1;
  std::unordered_map<std::string, std::optional<FileStamp>> input_stamps_;  // by document URI
  bool initialized_ = false;
  bool shutdown_ = false;
  bool done_ = false;
};

}  // namespace trevalo::lsp
