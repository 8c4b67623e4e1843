// The server's part in following the input file beside each program: when
// the client watches files for it, the client says when one changed;
// otherwise each request, and a timer while the client is silent, compares
// the file's stamp with the one it had when it was read. Either way the program is checked and run
// again, and a client that can is asked to draw the hints again.
#include "live_input.hpp"
#include "server.hpp"

namespace trevalo::lsp {
namespace {

bool flag(const Json& object, std::initializer_list<std::string_view> path) {
  const Json* at = &object;
  for (const std::string_view key : path) {
    at = member(*at, key);
    if (at == nullptr) return false;
  }
  return at->is_boolean() && at->get<bool>();
}

}  // namespace

void Server::read_client_capabilities(const Json& capabilities) {
  client_watches_inputs_ =
      flag(capabilities, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"});
  client_refreshes_hints_ = flag(capabilities, {"workspace", "inlayHint", "refreshSupport"});
  // The first format a client lists is the one it prefers.
  const auto prefers_plain = [&](std::initializer_list<std::string_view> path) {
    const Json* at = &capabilities;
    for (const std::string_view key : path) {
      at = member(*at, key);
      if (at == nullptr) return false;
    }
    return at->is_array() && !at->empty() && (*at)[0] == "plaintext";
  };
  formats_ = to_proto::Formats{
      .plain_hover = prefers_plain({"textDocument", "hover", "contentFormat"}),
      .plain_documentation =
          prefers_plain({"textDocument", "completion", "completionItem", "documentationFormat"}),
      .plain_signature = prefers_plain(
          {"textDocument", "signatureHelp", "signatureInformation", "documentationFormat"}),
      .diagnostic_links =
          flag(capabilities, {"textDocument", "publishDiagnostics", "codeDescriptionSupport"}),
      .guide = {},  // set with the settings
  };
}

void Server::watch_inputs() {
  if (!client_watches_inputs_) return;
  request("client/registerCapability",
          Json{{"registrations",
                Json::array({{{"id", "trevalo-input-files"},
                              {"method", "workspace/didChangeWatchedFiles"},
                              {"registerOptions",
                               {{"watchers", Json::array({{{"globPattern", "**/*.in"}}})}}}}})}});
}

void Server::note_input_stamp(const Document& document) {
  if (!env_.stamp) return;
  const auto path = input_path_of(document.uri);
  input_stamps_[document.uri] = path ? env_.stamp(*path) : std::nullopt;
}

void Server::follow_input(Document& document) {
  if (client_watches_inputs_ || !env_.stamp) return;
  const auto path = input_path_of(document.uri);
  if (!path) return;
  const auto known = input_stamps_.find(document.uri);
  if (known != input_stamps_.end() && known->second == env_.stamp(*path)) return;
  refresh(document);
  refresh_hints();
}

void Server::idle() {
  // Bytes came, then stopped within a message: what waits behind it is due.
  answer_waiting();
  if (!initialized_ || shutdown_ || client_watches_inputs_ || !env_.stamp) return;
  for (auto& [uri, document] : documents_) follow_input(document);
}

void Server::did_change_watched_files(Json& params) {
  const Json* changes = member(params, "changes");
  if (changes == nullptr || !changes->is_array()) return;
  bool changed = false;
  for (const Json& change : *changes) {
    const auto uri = string_member(change, "uri");
    const auto path = uri ? path_of_uri(*uri) : std::nullopt;
    if (!path) continue;
    for (auto& [program, document] : documents_) {
      if (input_path_of(program) == path) {
        refresh(document);
        changed = true;
      }
    }
  }
  if (changed) refresh_hints();
}

void Server::refresh_hints() {
  if (client_refreshes_hints_) request("workspace/inlayHint/refresh", nullptr);
}

void Server::request(std::string_view method, Json params) {
  if (!env_.send) return;
  // Requests of the server's own: their answers are read and dropped.
  Json message{{"jsonrpc", "2.0"},
               {"id", "trevalo-" + std::to_string(next_request_id_++)},
               {"method", method}};
  if (!params.is_null()) message["params"] = std::move(params);
  env_.send(serialize(message));
}

}  // namespace trevalo::lsp
