#include "to_proto.hpp"

#include <utility>

namespace trevalo::lsp::to_proto {
namespace {

Json text_edit(const Document& document, const TextEdit& edit) {
  return Json{{"range", range(document, edit.where)}, {"newText", edit.new_text}};
}

Json edits_of(const Document& document, const std::vector<TextEdit>& edits) {
  Json out = Json::array();
  for (const TextEdit& edit : edits) out.push_back(text_edit(document, edit));
  return Json{{"changes", {{document.uri, std::move(out)}}}};
}

// The edits in the document, and a file to create: the form with
// documentChanges, where a creation goes before the edit that fills it.
Json action_edit(const Document& document, const CodeAction& action) {
  if (!action.creates) return edits_of(document, action.edits);
  const Json start = range_json({}, {});
  Json changes = Json::array(
      {{{"kind", "create"}, {"uri", action.creates->uri}, {"options", {{"ignoreIfExists", true}}}},
       {{"textDocument", {{"uri", action.creates->uri}, {"version", nullptr}}},
        {"edits", Json::array({{{"range", start}, {"newText", action.creates->text}}})}}});
  if (!action.edits.empty()) {
    Json edits = Json::array();
    for (const TextEdit& edit : action.edits) edits.push_back(text_edit(document, edit));
    changes.push_back({{"textDocument", {{"uri", document.uri}, {"version", document.version}}},
                       {"edits", std::move(edits)}});
  }
  return Json{{"documentChanges", std::move(changes)}};
}

}  // namespace

Json range(const Document& document, Location where) {
  return range_json(document.position(where.line, where.span.begin),
                    document.position(where.line, where.span.end));
}

Json location(const Document& document, Location where) {
  return Json{{"uri", document.uri}, {"range", range(document, where)}};
}

Json diagnostic(const Document& document, const Diagnostic& diagnostic) {
  Json out{{"range", range(document, diagnostic.where)},
           {"severity", static_cast<int>(diagnostic.severity)},
           {"source", diagnostic.source},
           {"message", diagnostic.message}};
  if (!diagnostic.code.empty()) out["code"] = diagnostic.code;
  return out;
}

Json published(const Document& document, const std::vector<Diagnostic>& diagnostics) {
  Json list = Json::array();
  for (const Diagnostic& d : diagnostics) list.push_back(diagnostic(document, d));
  return Json{{"uri", document.uri}, {"version", document.version}, {"diagnostics", std::move(list)}};
}

Json hover(const Document& document, const std::optional<Hover>& hover) {
  if (!hover) return nullptr;
  return Json{{"contents", {{"kind", "markdown"}, {"value", hover->markdown}}},
              {"range", range(document, hover->where)}};
}

Json definition(const Document& document, const std::optional<Location>& where) {
  if (!where) return nullptr;
  return location(document, *where);
}

Json locations(const Document& document, const std::vector<Location>& places) {
  Json out = Json::array();
  for (const Location& where : places) out.push_back(location(document, where));
  return out;
}

Json prepare_rename(const Document& document, const std::optional<RenameTarget>& target) {
  if (!target) return nullptr;
  return Json{{"range", range(document, target->where)}, {"placeholder", target->name}};
}

Json workspace_edit(const Document& document, const std::vector<TextEdit>& edits) {
  return edits_of(document, edits);
}

Json symbols(const Document& document, const std::vector<Symbol>& symbols) {
  constexpr int kVariable = 13;
  Json out = Json::array();
  for (const Symbol& symbol : symbols) {
    out.push_back(Json{{"name", symbol.name},
                       {"detail", symbol.detail},
                       {"kind", kVariable},
                       {"range", range(document, {symbol.line, symbol.span})},
                       {"selectionRange", range(document, {symbol.line, symbol.selection})}});
  }
  return out;
}

Json completion(const Document& document, const std::vector<CompletionItem>& items) {
  Json out = Json::array();
  for (const CompletionItem& item : items) {
    Json entry{{"label", item.label},
               {"kind", static_cast<int>(item.kind)},
               {"detail", item.detail},
               {"textEdit", {{"range", range(document, item.replaces)}, {"newText", item.label}}}};
    if (!item.documentation.empty()) {
      entry["documentation"] = {{"kind", item.markdown ? "markdown" : "plaintext"},
                                {"value", item.documentation}};
    }
    out.push_back(std::move(entry));
  }
  return out;
}

Json inlay_hints(const Document& document, const std::vector<InlayHint>& hints) {
  Json out = Json::array();
  for (const InlayHint& hint : hints) {
    out.push_back(Json{{"position", to_json(document.position(hint.line, hint.byte))},
                       {"label", hint.label},
                       {"paddingLeft", true}});
  }
  return out;
}

Json code_actions(const Document& document, const std::vector<CodeAction>& actions) {
  Json out = Json::array();
  for (const CodeAction& action : actions) {
    out.push_back(Json{
        {"title", action.title},
        {"kind", "quickfix"},
        {"diagnostics", Json::array({diagnostic(document, action.fixes)})},
        {"isPreferred", action.preferred},
        {"edit", action_edit(document, action)},
    });
  }
  return out;
}

}  // namespace trevalo::lsp::to_proto
