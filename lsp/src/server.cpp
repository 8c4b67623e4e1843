#include "server.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "features/exercise.hpp"
#include "features/features.hpp"
#include "live_input.hpp"
#include "text_editor.hpp"
#include "to_proto.hpp"
#include "trevalo/platform/version.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {

// One row of the dispatch table, by method name: a request handler
// (answered), a notification handler (never answered), or a feature's request
// about an open document, at a position or not, for which the row does the
// common part: finding the document and reading the position.
struct Server::Method {
  using AtPosition = Reply (*)(Document&, Document::Place, const Json& params,
                               const to_proto::Formats& formats);
  using OnDocument = Reply (*)(Document&, const Json& params);

  std::string_view name;
  Reply (Server::*request)(const Json&) = nullptr;
  void (Server::*notification)(Json&) = nullptr;
  AtPosition at_position = nullptr;
  OnDocument on_document = nullptr;
};

namespace {

RpcError invalid_params(std::string message) {
  return RpcError{ErrorCode::InvalidParams, std::move(message)};
}

// params.range, its ends as places in `document`.
std::expected<std::pair<Document::Place, Document::Place>, RpcError> range_param(
    const Document& document, const Json& params) {
  const auto range = range_of(member(params, "range"));
  if (!range) return std::unexpected(invalid_params("chybí range"));
  return std::pair{document.place(range->start), document.place(range->end)};
}

using Reply = std::expected<Result, RpcError>;

Reply hover(Document& document, Document::Place place, const Json&,
            const to_proto::Formats& formats) {
  compute_live_values(document);
  return to_proto::hover(document, lsp::hover(document, place), formats.plain_hover, formats.guide);
}

Reply document_highlight(Document& document, Document::Place place, const Json&,
                         const to_proto::Formats&) {
  return to_proto::highlights(document, highlights(document, place));
}

Reply signature_help(Document& document, Document::Place place, const Json&,
                     const to_proto::Formats& formats) {
  return to_proto::signature_help(lsp::signature_help(document, place), formats.plain_signature,
                                  formats.guide);
}

Reply definition(Document& document, Document::Place place, const Json&, const to_proto::Formats&) {
  return to_proto::definition(document, lsp::definition(document, place));
}

Reply references(Document& document, Document::Place place, const Json& params,
                 const to_proto::Formats&) {
  const Json* context = member(params, "context");
  const Json* include = context != nullptr ? member(*context, "includeDeclaration") : nullptr;
  return to_proto::locations(
      document,
      lsp::references(document, place,
                      include != nullptr && include->is_boolean() && include->get<bool>()));
}

Reply prepare_rename(Document& document, Document::Place place, const Json&,
                     const to_proto::Formats&) {
  return to_proto::prepare_rename(document, lsp::prepare_rename(document, place));
}

Reply rename(Document& document, Document::Place place, const Json& params,
             const to_proto::Formats&) {
  const auto new_name = string_member(params, "newName");
  if (!new_name) return std::unexpected(invalid_params("chybí newName"));
  auto edits = lsp::rename(document, place, *new_name);
  if (!edits) return std::unexpected(RpcError{ErrorCode::RequestFailed, std::move(edits.error())});
  return to_proto::workspace_edit(document, *edits);
}

Reply completion(Document& document, Document::Place place, const Json&,
                 const to_proto::Formats& formats) {
  return to_proto::completion(document, lsp::completion(document, place),
                              formats.plain_documentation, formats.guide);
}

Reply document_symbol(Document& document, const Json&) {
  return JsonPieces{
      [&document, outline = std::make_shared<const Outline>(document_symbols(document))](
          const PieceSink& sink) { to_proto::symbols(document, *outline, sink); }};
}

Reply inlay_hint(Document& document, const Json& params) {
  const auto range = range_param(document, params);
  if (!range) return std::unexpected(range.error());
  compute_live_values(document);
  return JsonPieces{
      [&document, first = range->first.line, last = range->second.line](const PieceSink& sink) {
        to_proto::inlay_hints(document, first, last, sink);
      }};
}

Reply code_action(Document& document, const Json& params) {
  const auto range = range_param(document, params);
  if (!range) return std::unexpected(range.error());
  return to_proto::code_actions(document, code_actions(document, range->first, range->second));
}

Reply code_lens(Document& document, const Json&) {
  return to_proto::code_lenses(document, code_lenses(document));
}

}  // namespace

const Server::Method Server::kMethods[] = {
    {"initialize", &Server::initialize},
    {"shutdown", &Server::shutdown},
    {"textDocument/hover", nullptr, nullptr, &hover},
    {"textDocument/definition", nullptr, nullptr, &definition},
    {"textDocument/references", nullptr, nullptr, &references},
    {"textDocument/prepareRename", nullptr, nullptr, &prepare_rename},
    {"textDocument/rename", nullptr, nullptr, &rename},
    {"textDocument/completion", nullptr, nullptr, &completion},
    {"textDocument/documentHighlight", nullptr, nullptr, &document_highlight},
    {"textDocument/signatureHelp", nullptr, nullptr, &signature_help},
    {"textDocument/documentSymbol", nullptr, nullptr, nullptr, &document_symbol},
    {"textDocument/inlayHint", nullptr, nullptr, nullptr, &inlay_hint},
    {"textDocument/codeAction", nullptr, nullptr, nullptr, &code_action},
    {"textDocument/codeLens", nullptr, nullptr, nullptr, &code_lens},
    {"workspace/executeCommand", &Server::execute_command},
    {"initialized", nullptr, &Server::initialized},
    {"exit", nullptr, &Server::exit},
    {"textDocument/didOpen", nullptr, &Server::did_open},
    {"textDocument/didChange", nullptr, &Server::did_change},
    {"textDocument/didSave", nullptr, &Server::did_save},
    {"textDocument/didClose", nullptr, &Server::did_close},
    {"workspace/didChangeConfiguration", nullptr, &Server::did_change_configuration},
    {"workspace/didChangeWatchedFiles", nullptr, &Server::did_change_watched_files},
    // A request is cancelled only while it waits behind others that arrived
    // with it (see receive); once handled, it has been answered.
    {"$/cancelRequest", nullptr, &Server::ignore},
    {"$/setTrace", nullptr, &Server::ignore},
};

namespace {

Json error_response(const Json& id, const RpcError& error) {
  return Json{{"jsonrpc", "2.0"},
              {"id", id},
              {"error", {{"code", static_cast<int>(error.code)}, {"message", error.message}}}};
}

// The "trevalo" settings: { "cores": N, "guide": URI }, null for the
// default. Anything else leaves them as they are.
void read_settings(const Json& section, Settings& settings) {
  if (const Json* cores = member(section, "cores")) {
    if (cores->is_number_unsigned()) {
      settings.cores = cores->get<std::size_t>();
    } else if (cores->is_null()) {
      settings.cores.reset();
    }
  }
  if (const Json* guide = member(section, "guide")) {
    if (guide->is_string()) {
      settings.guide = guide->get<std::string>();
    } else if (guide->is_null()) {
      settings.guide.reset();
    }
  }
}

}  // namespace

Server::Server(Environment environment) : env_(std::move(environment)) {}

void Server::receive_error(const TransportError& error) {
  // A message that could not be read has no id to answer, so it is only logged.
  if (env_.log) env_.log("nečitelná zpráva: " + error.detail);
}

namespace {

// Requests whose answer a later change of their document makes stale.
bool superseded_by_edits(std::string_view method) {
  return method == "textDocument/documentSymbol" || method == "textDocument/codeLens" ||
         method == "textDocument/inlayHint" || method == "textDocument/documentHighlight";
}

std::string_view method_of(const Json& message) {
  const Json* method = member(message, "method");
  return method != nullptr && method->is_string() ? method->get_ref<const std::string&>()
                                                  : std::string_view();
}

std::optional<std::string> uri_of(const Json& message) {
  const Json* params = member(message, "params");
  return params != nullptr ? document_uri(*params) : std::nullopt;
}

}  // namespace

void Server::receive(std::string_view body, bool more_waiting) {
  // No exceptions from the parser: invalid JSON (and invalid UTF-8 in it)
  // gives a discarded value.
  Json message = Json::parse(body, nullptr, false);
  if (!message.is_discarded() && initialized_ && !shutdown_) {
    const std::string_view method = method_of(message);
    const Json* id = member(message, "id");
    if (more_waiting && id != nullptr && superseded_by_edits(method) &&
        waiting_.size() < kMaxWaiting) {
      waiting_.push_back(std::move(message));
      return;
    }
    settle_waiting(message);
    // What waits came before the end: it is answered first.
    if (method == "shutdown" || method == "exit") answer_waiting();
  }
  handle(message);
  if (!more_waiting) answer_waiting();
}

void Server::settle_waiting(const Json& message) {
  if (waiting_.empty()) return;
  const std::string_view method = method_of(message);
  const Json* params = member(message, "params");
  const Json* cancelled =
      method == "$/cancelRequest" && params != nullptr ? member(*params, "id") : nullptr;
  const auto changed = method == "textDocument/didChange" ? uri_of(message) : std::nullopt;
  if (cancelled == nullptr && !changed) return;
  std::erase_if(waiting_, [&](const Json& request) {
    const Json& id = *member(request, "id");
    if (cancelled != nullptr && id == *cancelled) {
      respond(id, std::unexpected(RpcError{ErrorCode::RequestCancelled, "požadavek zrušen"}));
      return true;
    }
    if (changed && uri_of(request) == changed) {
      respond(id,
              std::unexpected(RpcError{ErrorCode::ContentModified, "dokument se mezitím změnil"}));
      return true;
    }
    return false;
  });
}

void Server::answer_waiting() {
  std::vector<Json> waiting = std::exchange(waiting_, {});
  if (done_) return;
  for (Json& request : waiting) handle(request);
}

void Server::handle(Json& message) {
  if (message.is_discarded()) {
    respond(nullptr, std::unexpected(RpcError{ErrorCode::ParseError, "zpráva není platný JSON"}));
    return;
  }
  try {
    dispatch(message);
  } catch (const Json::exception& error) {
    // A handler met a value of an unexpected type that its checks let through.
    if (const Json* id = member(message, "id");
        id != nullptr && member(message, "method") != nullptr) {
      respond(*id, std::unexpected(RpcError{ErrorCode::InternalError, error.what()}));
    } else if (env_.log) {
      env_.log(std::string("chyba při zpracování: ") + error.what());
    }
  }
}

void Server::dispatch(Json& message) {
  const Json* method = member(message, "method");
  const Json* id = member(message, "id");
  if (method == nullptr) {
    // A response to a request of ours (none needs an answer) or nonsense.
    if (id == nullptr ||
        (member(message, "result") == nullptr && member(message, "error") == nullptr)) {
      respond(nullptr, std::unexpected(RpcError{ErrorCode::InvalidRequest, "zpráva bez metody"}));
    }
    return;
  }
  if (!method->is_string() || (id != nullptr && !id->is_number_integer() && !id->is_string())) {
    respond(id != nullptr && (id->is_number_integer() || id->is_string()) ? *id : Json(nullptr),
            std::unexpected(RpcError{ErrorCode::InvalidRequest, "neplatná metoda nebo id"}));
    return;
  }
  const std::string& name = method->get_ref<const std::string&>();
  Json no_params = Json::object();
  Json* params_member = member(message, "params");
  Json& params = params_member != nullptr ? *params_member : no_params;

  const Method* found = nullptr;
  for (const Method& entry : kMethods) {
    if (entry.name == name) found = &entry;
  }
  if (id == nullptr) {
    // Notifications are never answered; before "initialize" only "exit" counts.
    if (found == nullptr || found->notification == nullptr) return;
    if (!initialized_ && name != "exit") return;
    (this->*found->notification)(params);
    return;
  }
  if (found == nullptr || found->notification != nullptr) {
    respond(*id, std::unexpected(RpcError{ErrorCode::MethodNotFound, "neznámá metoda " + name}));
    return;
  }
  if (shutdown_) {
    respond(*id, std::unexpected(RpcError{ErrorCode::InvalidRequest, "server se ukončuje"}));
    return;
  }
  if (!initialized_ && name != "initialize") {
    respond(*id, std::unexpected(
                     RpcError{ErrorCode::ServerNotInitialized, "server nebyl inicializován"}));
    return;
  }
  respond(*id, answer(*found, params));
}

Server::Reply Server::answer(const Method& method, const Json& params) {
  if (method.request != nullptr) return (this->*method.request)(params);
  auto document = document_of(params);
  if (!document) return std::unexpected(document.error());
  follow_input(**document);
  if (method.on_document != nullptr) return method.on_document(**document, params);
  const auto position = position_param(params);
  if (!position) return std::unexpected(invalid_params("chybí position"));
  return method.at_position(**document, (*document)->place(*position), params, formats_);
}

void Server::respond(const Json& id, Reply reply) {
  if (!env_.send) return;
  if (!reply) {
    env_.send(serialize(error_response(id, reply.error())));
    return;
  }
  if (const auto* pieces = std::get_if<JsonPieces>(&*reply)) {
    const std::string head = R"({"jsonrpc":"2.0","id":)" + serialize(id) + R"(,"result":)";
    send_pieces([&](const PieceSink& sink) {
      sink(head);
      pieces->write(sink);
      sink("}");
    });
    return;
  }
  env_.send(serialize(
      Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(std::get<Json>(*reply))}}));
}

void Server::send_pieces(const BodyPieces& body) {
  // Sized first (the pieces are written twice rather than held whole).
  std::size_t length = 0;
  body([&](std::string_view piece) { length += piece.size(); });
  if (env_.send_pieces) {
    env_.send_pieces(length, body);
    return;
  }
  std::string whole;
  whole.reserve(length);
  body([&](std::string_view piece) { whole += piece; });
  env_.send(whole);
}

void Server::notify(std::string_view method, Json params) {
  if (!env_.send) return;
  env_.send(serialize(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
}

std::expected<Document*, RpcError> Server::document_of(const Json& params) {
  const auto uri = document_uri(params);
  if (!uri) return std::unexpected(invalid_params("chybí textDocument.uri"));
  const auto found = documents_.find(*uri);
  if (found == documents_.end()) {
    return std::unexpected(invalid_params("dokument " + *uri + " není otevřený"));
  }
  // The pointer leads into the map of open documents and must not be kept once the document is
  // closed.
  return &found->second;
}

void Server::refresh(Document& document) {
  const auto find = [&](const std::string& path, std::string_view bytes) -> const LiveInput* {
    for (const auto& [uri, other] : documents_) {
      const LiveInput& input = other.input;
      if (&other != &document && input.path == path && input.bytes && *input.bytes == bytes) {
        return &input;
      }
    }
    return nullptr;
  };
  document.input =
      load_input(document.uri, settings_, env_.read_file, std::move(document.input), find);
  use_exercise_input(document);
  document.analysis = document.analysed
                          ? teaching::analyze_shown(document.text, document.input.row_bound())
                          : ProgramAnalysis{};
  document.run.reset();
  document.run_stop_line = 0;
  note_input_stamp(document);
  publish_diagnostics(document);
}

void Server::publish_diagnostics(Document& document) {
  if (!env_.send) return;
  DiagnosticList all;
  add_diagnostics(document, all);
  add_no_input_warnings(document, all);
  for (Diagnostic& diagnostic : exercise_diagnostics(document)) all.add(std::move(diagnostic));
  env_.send(to_proto::published(document, std::move(all).take(), formats_));
}

// Lifecycle.

Server::Reply Server::initialize(const Json& params) {
  if (initialized_)
    return std::unexpected(RpcError{ErrorCode::InvalidRequest, "initialize už proběhlo"});
  initialized_ = true;
  if (const Json* options = member(params, "initializationOptions"))
    read_settings(*options, settings_);
  if (const Json* capabilities = member(params, "capabilities")) {
    read_client_capabilities(*capabilities);
  }
  formats_.guide = settings_.guide.value_or(env_.guide);
  return Json{
      {"capabilities",
       {
           {"positionEncoding", "utf-16"},
           {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", true}}},
           {"hoverProvider", true},
           {"definitionProvider", true},
           {"referencesProvider", true},
           {"renameProvider", {{"prepareProvider", true}}},
           {"documentSymbolProvider", true},
           {"completionProvider", {{"triggerCharacters", Json::array({" "})}}},
           {"signatureHelpProvider", {{"triggerCharacters", Json::array({" "})}}},
           {"documentHighlightProvider", true},
           {"inlayHintProvider", true},
           {"codeActionProvider", {{"codeActionKinds", Json::array({"quickfix"})}}},
           {"codeLensProvider", {{"resolveProvider", false}}},
           {"executeCommandProvider",
            {{"commands", Json::array({kCheckCommand, kCreateInputCommand, kHintCommand})}}},
       }},
      {"serverInfo", {{"name", "trevalo-lsp"}, {"version", std::string(kVersion)}}},
  };
}

void Server::initialized(Json&) {
  watch_inputs();
}

Server::Reply Server::shutdown(const Json&) {
  // Only the flag is set: later requests are refused by dispatch, and the server goes on reading
  // until "exit".
  shutdown_ = true;
  return nullptr;
}

void Server::exit(Json&) {
  done_ = true;
}

void Server::ignore(Json&) {}

// Text synchronisation (whole texts).

void Server::did_open(Json& params) {
  Json* item = member(params, "textDocument");
  const auto uri = item != nullptr ? string_member(*item, "uri") : std::nullopt;
  // The text is taken, not copied: a large document is held once.
  auto text = item != nullptr ? take_string_member(*item, "text") : std::nullopt;
  if (!uri || !text) return;
  Document& document = documents_[*uri];
  document.uri = *uri;
  const Json* version = member(*item, "version");
  document.version =
      version != nullptr && version->is_number_integer() ? version->get<std::int64_t>() : 0;
  document.set_text(std::move(*text));
  link_exercise(document);
  refresh(document);
}

void Server::did_change(Json& params) {
  auto document = document_of(params);
  Json* changes = member(params, "contentChanges");
  if (!document || changes == nullptr || !changes->is_array()) return;
  Document& open = **document;
  TextEditor editor(std::move(open.text), std::move(open.lines), open.analysed);
  for (Json& change : *changes) {
    auto text = take_string_member(change, "text");
    if (!text) continue;
    const Json* range = member(change, "range");
    if (range == nullptr) {
      editor.replace_all(std::move(*text));
      continue;
    }
    // A client that sends pieces despite the full sync asked for.
    const auto piece = range_of(range);
    if (!piece || piece->end < piece->start) continue;
    editor.replace(piece->start, piece->end, *text);
  }
  open.set_text(editor.take());
  if (const Json* item = member(params, "textDocument"); item != nullptr) {
    if (const Json* version = member(*item, "version");
        version != nullptr && version->is_number_integer()) {
      open.version = version->get<std::int64_t>();
    }
  }
  refresh(open);
}

void Server::did_save(Json& params) {
  // The input file beside the program may have changed with it; the check
  // of the exercise runs on saving, never on a keystroke.
  if (auto document = document_of(params)) check_exercise_and_report(**document);
}

void Server::did_close(Json& params) {
  const auto uri = document_uri(params);
  // Closing what is not open (twice, say) is ignored, as for any notification.
  if (!uri || documents_.erase(*uri) == 0) return;
  input_stamps_.erase(*uri);
  notify("textDocument/publishDiagnostics", Json{{"uri", *uri}, {"diagnostics", Json::array()}});
}

void Server::did_change_configuration(Json& params) {
  const Json* settings = member(params, "settings");
  if (settings == nullptr) return;
  const Json* section = member(*settings, "trevalo");
  read_settings(section != nullptr ? *section : *settings, settings_);
  formats_.guide = settings_.guide.value_or(env_.guide);
  for (auto& [uri, document] : documents_) refresh(document);
  refresh_hints();
}

}  // namespace trevalo::lsp
