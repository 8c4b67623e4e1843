#include "to_proto.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "guide_links.hpp"

#include "trevalo/platform/text.hpp"
#include "trevalo/teaching.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo::lsp::to_proto {
namespace {

Json text_edit(const Document& document, const TextEdit& edit) {
  return Json{{"range", range(document, edit.where)}, {"newText", edit.new_text}};
}

// The "changes" member is an object with the document's URI as its only key and the array of edits
// as the value.
Json edits_of(const Document& document, const std::vector<TextEdit>& edits) {
  Json out = Json::array();
  for (const TextEdit& edit : edits) out.push_back(text_edit(document, edit));
  return Json{{"changes", {{document.uri, std::move(out)}}}};
}

// `text` as a JSON string (ill-formed UTF-8 replaced, as serialize does).
void append_string(std::string& out, std::string_view text) {
  // Ill-formed text takes the slower way through Json; past this point the bytes can be copied as
  // they are, apart from the escapes.
  if (!unicode::is_valid_utf8(text)) {
    out += Json(text::to_lossy_utf8(text)).dump();
    return;
  }
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr std::string_view kHex = "0123456789abcdef";
          out += "\\u00";
          out += kHex[static_cast<unsigned char>(c) >> 4];
          out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_position(std::string& out, Position position) {
  out += R"({"line":)" + std::to_string(position.line) + R"(,"character":)" +
         std::to_string(position.character) + "}";
}

void append_range(std::string& out, Position start, Position end) {
  out += R"({"start":)";
  append_position(out, start);
  out += R"(,"end":)";
  append_position(out, end);
  out += '}';
}

// The protocol positions of the places where.span.begin and where.span.end
// of `count` locations, converted together (many on one line cost the line once).
template <class Where>
std::vector<Position> range_positions(const Document& document, std::size_t count, Where where) {
  std::vector<Document::Place> places;
  places.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const Location at = where(i);
    places.push_back({.line = at.line, .byte = at.span.begin});
    places.push_back({.line = at.line, .byte = at.span.end});
  }
  return document.positions(places);
}

// A JSON array of the entries that `entries` hands to its callback, each
// entry a piece of its own.
template <class Entries>
void json_array(const Entries& entries, const PieceSink& sink) {
  sink("[");
  bool first = true;
  entries([&](std::string_view entry) {
    if (!first) sink(",");
    first = false;
    sink(entry);
  });
  sink("]");
}

}  // namespace

Json markup(std::string_view markdown, bool plain, std::string_view guide) {
  if (plain) {
    std::string text = plain_text(markdown);
    // The mentions are found in the Markdown, where code is still marked.
    for (std::string& line : section_lines(markdown, guide)) text += "\n\n" + line;
    return Json{{"kind", "plaintext"}, {"value", std::move(text)}};
  }
  return Json{{"kind", "markdown"}, {"value", linked_markdown(markdown, guide)}};
}

std::string plain_text(std::string_view markdown) {
  std::string out;
  out.reserve(markdown.size());
  bool in_block = false;
  while (!markdown.empty()) {
    const std::size_t end = markdown.find('\n');
    const std::string_view line = markdown.substr(0, end);
    markdown.remove_prefix(end == std::string_view::npos ? markdown.size() : end + 1);
    if (line.starts_with("```")) {
      in_block = !in_block;
      continue;
    }
    if (in_block) {
      out += line;  // the program's own text, backticks and all
    } else {
      for (const char c : line) {
        if (c != '`') out += c;
      }
    }
    if (end != std::string_view::npos) out += '\n';
  }
  return out;
}

// A location lies within one line, so both ends share the line number and differ only in the byte.
Json range(const Document& document, Location where) {
  return range_json(document.position(where.line, where.span.begin),
                    document.position(where.line, where.span.end));
}

Json location(const Document& document, Location where) {
  return Json{{"uri", document.uri}, {"range", range(document, where)}};
}

// Code actions use this form to name the problem they fix, while published writes the same members
// by hand; a member added to one belongs in the other too.
Json diagnostic(const Document& document, const Diagnostic& diagnostic) {
  Json out{{"range", range(document, diagnostic.where)},
           {"severity", static_cast<int>(diagnostic.severity)},
           {"source", diagnostic.source},
           {"message", diagnostic.message}};
  // An empty code is left out instead of being sent as an empty string.
  if (!diagnostic.code.empty()) out["code"] = diagnostic.code;
  return out;
}

std::string published(const Document& document, const std::vector<Diagnostic>& diagnostics,
                      const Formats& formats) {
  std::string out =
      R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":)";
  append_string(out, document.uri);
  out += R"(,"version":)" + std::to_string(document.version) + R"(,"diagnostics":[)";
  const std::vector<Position> positions = range_positions(
      document, diagnostics.size(), [&](std::size_t i) { return diagnostics[i].where; });
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    const Diagnostic& d = diagnostics[i];
    if (i > 0) out += ',';
    out += R"({"range":)";
    append_range(out, positions[2 * i], positions[2 * i + 1]);
    out += R"(,"severity":)" + std::to_string(static_cast<int>(d.severity)) + R"(,"source":)";
    append_string(out, d.source);
    // A code is what a client shows the link on.
    const std::optional<std::string> link = formats.diagnostic_links && !d.code.empty()
                                                ? first_section_address(d.message, formats.guide)
                                                : std::nullopt;
    out += R"(,"message":)";
    if (link || formats.guide.empty()) {
      append_string(out, d.message);
    } else {
      std::string message = d.message;
      for (const std::string& line : section_lines(d.message, formats.guide))
        message += "\n" + line;
      append_string(out, message);
    }
    if (!d.code.empty()) {
      out += R"(,"code":)";
      append_string(out, d.code);
    }
    if (link) {
      out += R"(,"codeDescription":{"href":)";
      append_string(out, *link);
      out += '}';
    }
    out += '}';
  }
  out += "]}}";
  return out;
}

Json hover(const Document& document, const std::optional<Hover>& hover, bool plain,
           std::string_view guide) {
  if (!hover) return nullptr;
  return Json{{"contents", markup(hover->markdown, plain, guide)},
              {"range", range(document, hover->where)}};
}

Json highlights(const Document& document, const std::vector<Highlight>& highlights) {
  constexpr int kRead = 2;
  constexpr int kWrite = 3;
  Json out = Json::array();
  for (const Highlight& highlight : highlights) {
    out.push_back(Json{{"range", range(document, highlight.where)},
                       {"kind", highlight.definition ? kWrite : kRead}});
  }
  return out;
}

Json signature_help(const std::optional<SignatureHelp>& help, bool plain, std::string_view guide) {
  if (!help) return nullptr;
  Json parameters = Json::array();
  for (const std::string& parameter : help->parameters)
    parameters.push_back({{"label", parameter}});
  return Json{
      {"signatures", Json::array({{{"label", help->label},
                                   {"documentation", markup(help->documentation, plain, guide)},
                                   {"parameters", std::move(parameters)}}})},
      {"activeSignature", 0},
      {"activeParameter", help->active}};
}

Json definition(const Document& document, const std::optional<Location>& where) {
  if (!where) return nullptr;
  return location(document, *where);
}

// No places give an empty array here, not null as in definition.
Json locations(const Document& document, const std::vector<Location>& places) {
  Json out = Json::array();
  for (const Location& where : places) out.push_back(location(document, where));
  return out;
}

// The placeholder is the name the client offers for editing; null tells it that nothing can be
// renamed here.
Json prepare_rename(const Document& document, const std::optional<RenameTarget>& target) {
  if (!target) return nullptr;
  return Json{{"range", range(document, target->where)}, {"placeholder", target->name}};
}

Json workspace_edit(const Document& document, const std::vector<TextEdit>& edits) {
  return edits_of(document, edits);
}

void symbols(const Document& document, const Outline& outline, const PieceSink& sink) {
  constexpr std::string_view kVariable = "13";
  // Hands each symbol's JSON text to `each`, in order. Each symbol's range
  // and selection range are converted together a block of symbols at a
  // time (a long outline holds no position of every symbol at once).
  const auto entries = [&](auto&& each) {
    constexpr std::size_t kBlock = 1024;
    std::vector<Position> positions;
    std::size_t converted = 0;
    std::string item;
    const auto entry = [&](std::string_view name, std::string_view detail, std::size_t line,
                           Span span, Span selection) {
      item.clear();
      item += R"({"name":)";
      append_string(item, name);
      item += R"(,"detail":)";
      append_string(item, detail);
      item += R"(,"kind":)";
      item += kVariable;
      item += R"(,"range":)";
      if (converted < outline.symbols.size()) {
        if (converted % kBlock == 0) {
          const std::span<const Symbol> block =
              std::span(outline.symbols)
                  .subspan(converted)
                  .first(std::min(kBlock, outline.symbols.size() - converted));
          positions = range_positions(document, 2 * block.size(), [&](std::size_t i) {
            const Symbol& symbol = block[i / 2];
            return Location{symbol.label->line,
                            i % 2 == 0 ? symbol_span(document, symbol) : Span(symbol.label->span)};
          });
        }
        const Position* at = &positions[4 * (converted++ % kBlock)];
        append_range(item, at[0], at[1]);
        item += R"(,"selectionRange":)";
        append_range(item, at[2], at[3]);
      } else {
        append_range(item, document.position(line, span.begin), document.position(line, span.end));
        item += R"(,"selectionRange":)";
        append_range(item, document.position(line, selection.begin),
                     document.position(line, selection.end));
      }
      item += '}';
      each(std::string_view(item));
    };
    for (const Symbol& symbol : outline.symbols) {
      const LabelDefinition& label = *symbol.label;
      entry(document.analysis.name(label),
            teaching::label_detail(label, symbol_instruction(document, symbol)), label.line,
            symbol_span(document, symbol), label.span);
    }
    if (outline.left_out > 0 && !outline.symbols.empty()) {
      const Symbol& last = outline.symbols.back();
      entry("…",
            "a dalších " + std::to_string(outline.left_out) + " návěští (přehled ukazuje prvních " +
                std::to_string(kMaxSymbols) + ")",
            last.label->line, symbol_span(document, last), last.label->span);
    }
  };
  json_array(entries, sink);
}

Json completion(const Document& document, const std::vector<CompletionItem>& items, bool plain,
                std::string_view guide) {
  Json out = Json::array();
  // Clients sort by sortText, else by label: a fixed-width index keeps the order.
  const std::size_t width = std::to_string(items.size()).size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const CompletionItem& item = items[i];
    std::string order = std::to_string(i);
    order.insert(0, width - order.size(), '0');
    Json entry{{"label", item.label},
               {"kind", static_cast<int>(item.kind)},
               {"detail", item.detail},
               {"sortText", std::move(order)},
               {"textEdit", {{"range", range(document, item.replaces)}, {"newText", item.label}}}};
    if (i == 0) entry["preselect"] = true;
    if (!item.documentation.empty()) {
      entry["documentation"] = item.markdown
                                   ? markup(item.documentation, plain, guide)
                                   : Json{{"kind", "plaintext"}, {"value", item.documentation}};
    }
    out.push_back(std::move(entry));
  }
  return out;
}

void inlay_hints(const Document& document, std::size_t first, std::size_t last,
                 const PieceSink& sink) {
  std::string item;
  const auto entries = [&](auto&& each) {
    each_inlay_hint(document, first, last, [&](const InlayHint& hint) {
      item.clear();
      item += R"({"position":)";
      append_position(item, document.position(hint.line, hint.byte));
      item += R"(,"label":)";
      append_string(item, hint.label);
      item += R"(,"paddingLeft":true})";
      each(std::string_view(item));
    });
  };
  json_array(entries, sink);
}

Json code_actions(const Document& document, const std::vector<CodeAction>& actions) {
  Json out = Json::array();
  for (const CodeAction& action : actions) {
    Json entry{{"title", action.title}};
    if (action.quick_fix) {
      entry["kind"] = "quickfix";
      entry["diagnostics"] = Json::array({diagnostic(document, action.fixes)});
      entry["isPreferred"] = action.preferred;
    }
    if (!action.edits.empty()) entry["edit"] = edits_of(document, action.edits);
    if (!action.command.empty()) {
      entry["command"] = {{"title", action.title},
                          {"command", action.command},
                          {"arguments", Json::array({document.uri})}};
    }
    out.push_back(std::move(entry));
  }
  return out;
}

Json code_lenses(const Document& document, const std::vector<CodeLens>& lenses) {
  Json out = Json::array();
  for (const CodeLens& lens : lenses) {
    // The client sends the arguments back with the command, and Server::execute_command looks up
    // the open document by the first one, which must therefore be the URI string.
    out.push_back(Json{{"range", range(document, lens.where)},
                       {"command",
                        {{"title", lens.title},
                         {"command", lens.command},
                         {"arguments", Json::array({document.uri})}}}});
  }
  return out;
}

Json check_message(const CheckSummary& summary, std::string_view guide) {
  constexpr int kWarning = 2;
  constexpr int kInfo = 3;
  std::string text = summary.text;
  for (const std::string& line : section_lines(summary.text, guide)) text += "\n" + line;
  return Json{{"type", summary.passed ? kInfo : kWarning}, {"message", std::move(text)}};
}

}  // namespace trevalo::lsp::to_proto
