// The protocol's shapes of the features' answers: the one place where they
// become JSON, and where the library's positions (1-based line, byte span)
// become the protocol's (0-based line, UTF-16 column).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document.hpp"
#include "features/exercise.hpp"
#include "features/features.hpp"
#include "protocol.hpp"

namespace trevalo::lsp::to_proto {

// What the client reads in hovers, completion items and signatures:
// Markdown, or plain text where it asks for that first. And where a mention
// of the guide's sections links to (guide_links.hpp; empty: nowhere), and
// whether the client shows a diagnostic's link (codeDescription).
struct Formats {
  bool plain_hover = false;
  bool plain_documentation = false;
  bool plain_signature = false;
  bool diagnostic_links = false;
  std::string guide;
};

// Markdown as plain text: code blocks as their lines, code spans as their text.
[[nodiscard]] std::string plain_text(std::string_view markdown);
// The client's form of a piece of Markdown ({kind, value}), its mentions of
// the guide's sections linked to `guide`.
[[nodiscard]] Json markup(std::string_view markdown, bool plain, std::string_view guide = {});

[[nodiscard]] Json range(const Document& document, Location where);
[[nodiscard]] Json location(const Document& document, Location where);
[[nodiscard]] Json diagnostic(const Document& document, const Diagnostic& diagnostic);
// The whole textDocument/publishDiagnostics notification as JSON text. It is
// written directly: a long program can have a hint on every line, and a tree
// of JSON values per hint costs more than the analysis itself. A message
// that names a section of the guide links it: as its codeDescription where
// the client shows one, else with the section's address on a line of its own.
[[nodiscard]] std::string published(const Document& document,
                                    const std::vector<Diagnostic>& diagnostics,
                                    const Formats& formats = {});
[[nodiscard]] Json hover(const Document& document, const std::optional<Hover>& hover,
                         bool plain = false, std::string_view guide = {});
[[nodiscard]] Json highlights(const Document& document, const std::vector<Highlight>& highlights);
[[nodiscard]] Json signature_help(const std::optional<SignatureHelp>& help, bool plain = false,
                                  std::string_view guide = {});
[[nodiscard]] Json definition(const Document& document, const std::optional<Location>& where);
[[nodiscard]] Json locations(const Document& document, const std::vector<Location>& places);
[[nodiscard]] Json prepare_rename(const Document& document,
                                  const std::optional<RenameTarget>& target);
[[nodiscard]] Json workspace_edit(const Document& document, const std::vector<TextEdit>& edits);
// The outline as JSON text, written directly: a long program has a label on
// every line, and a tree of JSON values per label costs many times the text.
// Labels left out are said by one last entry. Handed to `sink` in pieces.
void symbols(const Document& document, const Outline& outline, const PieceSink& sink);
// The items keep their order in every client (sortText), the first preselected.
[[nodiscard]] Json completion(const Document& document, const std::vector<CompletionItem>& items,
                              bool plain = false, std::string_view guide = {});
// The live values of lines first..last as JSON text, written directly: a
// client may ask for every line of a long program. Handed to `sink` in pieces.
void inlay_hints(const Document& document, std::size_t first, std::size_t last,
                 const PieceSink& sink);
[[nodiscard]] Json code_actions(const Document& document, const std::vector<CodeAction>& actions);

[[nodiscard]] Json code_lenses(const Document& document, const std::vector<CodeLens>& lenses);
// A window/showMessage notification's params: the summary of a check, as
// information when every test passed, else as a warning; the sections of
// the guide it names with their addresses.
[[nodiscard]] Json check_message(const CheckSummary& summary, std::string_view guide = {});

}  // namespace trevalo::lsp::to_proto
