// The features of the server, one file each. Every feature is a plain
// function over an open document (its text and the library's analysis) and a
// place in it (a 1-based line and a byte), and returns a typed answer in the
// library's positions; none reads a message, knows about requests or makes
// JSON. to_proto.hpp turns the answers into the protocol's shapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {

// A span of one line of the document.
struct Location {
  std::size_t line = 0;  // 1-based; 0 stands for the start of the document
  Span span{};
};

struct Diagnostic {
  enum class Severity : std::uint8_t { Error = 1, Warning = 2, Information = 3 };
  Location where;
  Severity severity = Severity::Error;
  std::string message;
  std::string_view code;  // the kind of a parse error; empty for the rest
  std::string source = "trevalo";
};

// The diagnostics of one document as an editor gets them: the first
// teaching::kMaxDiagnostics in full, the rest only counted (their texts are
// never made), and then one more that says how many were left out, where the
// first of them is.
class DiagnosticList {
 public:
  [[nodiscard]] bool full() const noexcept { return shown_.size() >= teaching::kMaxDiagnostics; }
  void add(Diagnostic diagnostic);
  // One diagnostic past the cap, counted but not made.
  void left_out(Location where, Diagnostic::Severity severity);
  // `count` more past the cap, after one counted with its place.
  void left_out(std::size_t count, Diagnostic::Severity severity);
  [[nodiscard]] std::vector<Diagnostic> take() &&;

 private:
  std::vector<Diagnostic> shown_;
  std::size_t errors_ = 0;
  std::size_t notes_ = 0;
  Location first_{};
};

// Every error the command line would report, on its word, and the hints
// that it cannot give (what a bare number operand names), into `out`.
void add_diagnostics(const Document& document, DiagnosticList& out);
// The same as a list of its own.
[[nodiscard]] std::vector<Diagnostic> diagnostics(const Document& document);
// The diagnostic of error `index` of the analysis (shared with the quick fixes).
[[nodiscard]] Diagnostic error_diagnostic(const Document& document, std::size_t index);
// The same of an error `analysis` keeps (the document's, or errors_on's).
[[nodiscard]] Diagnostic error_diagnostic(const Document& document, const ProgramAnalysis& analysis,
                                          const ErrorSite& site);
// An analysis that keeps every error on lines start.line to end.line: the
// document's when it keeps them (it keeps those shown), or else a fresh one
// of the document's text in `fresh`, with only those lines' errors kept.
[[nodiscard]] const ProgramAnalysis& errors_on(const Document& document, Document::Place start,
                                               Document::Place end,
                                               std::optional<ProgramAnalysis>& fresh);

struct TextEdit {
  Location where;
  std::string new_text;
};

// A file that a quick fix creates, with its text.
struct NewFile {
  std::string path;
  std::string text;
};

// The command of the quick fix that creates the input file. The server runs
// it itself (the file is on disk at once, in every client); its one argument
// is the program's URI, never a path, so the server writes only NAME.in
// beside an open program.
inline constexpr std::string_view kCreateInputCommand = "trevalo.vytvoritVstup";

// Quick fixes between two places: "did you mean" (one per suggestion of an
// error), a constant for a number meant as a value, an input file to create.
struct CodeAction {
  std::string title;
  Diagnostic fixes;
  bool preferred = false;
  std::vector<TextEdit> edits;  // in the document
  // A command of the server's to run with the document's URI instead; empty: none.
  std::string_view command;
  bool quick_fix = true;  // false: an action of its own, fixing no diagnostic
};
[[nodiscard]] std::vector<CodeAction> code_actions(const Document& document, Document::Place start,
                                                   Document::Place end);
// The constant fixes between two places.
// `errors` keeps the errors of those lines (errors_on).
[[nodiscard]] std::vector<CodeAction> constant_fixes(const Document& document,
                                                     const ProgramAnalysis& errors,
                                                     Document::Place start, Document::Place end);
// Where a label used above its definition is defined, as information.
void add_labels_defined_below(const Document& document, DiagnosticList& out);
// The input file a quick fix creates has at most this many rows and cores.
inline constexpr std::size_t kMaxCreatedRows = 1000;
inline constexpr std::size_t kMaxCreatedCores = 1000;
// The input file to create beside the program (rows of zeros, as many as
// the program reads, one per core of the settings or one); none when the
// program has an input file or is no file.
[[nodiscard]] std::optional<NewFile> input_file_to_create(const Document& document);
// Quick fixes that create the missing input file, anywhere on a line whose
// "input N" has no row to read.
[[nodiscard]] std::vector<CodeAction> input_file_fixes(const Document& document,
                                                       const ProgramAnalysis& errors,
                                                       Document::Place start, Document::Place end);
// Which input file was read or looked for: a note for messages about the
// input; empty for a document that is no file.
[[nodiscard]] std::string input_note(const Document& document);
// The fault of the input file, named, where the program first reads the input.
[[nodiscard]] Diagnostic input_fault_diagnostic(const Document& document);
// What a bare number operand names, as information.
[[nodiscard]] Diagnostic bare_number_diagnostic(const Document& document,
                                                const Reference& reference);

// Markdown help on an instruction name, a reference or a label.
struct Hover {
  std::string markdown;
  Location where;
};
[[nodiscard]] std::optional<Hover> hover(const Document& document, Document::Place place);

// Where the label or the result under the cursor is defined.
[[nodiscard]] std::optional<Location> definition(const Document& document, Document::Place place);

// Every use of the label (or of the result) under the cursor.
[[nodiscard]] std::vector<Location> references(const Document& document, Document::Place place,
                                               bool include_declaration);

// The definitions and uses of the label (or of the result) under the
// cursor, for a client to mark them all.
struct Highlight {
  Location where;
  bool definition = false;  // else a use
};
[[nodiscard]] std::vector<Highlight> highlights(const Document& document, Document::Place place);

// The operands of the instruction whose operand is being written at the
// end of a line (not once the last one is written): its syntax ("if P X Y"),
// the syntax's words after the name, the one being written, and what the
// instruction does.
struct SignatureHelp {
  std::string label;
  std::vector<std::string> parameters;
  std::size_t active = 0;
  std::string documentation;
};
[[nodiscard]] std::optional<SignatureHelp> signature_help(const Document& document,
                                                          Document::Place place);

// The word and the name of the label under the cursor.
struct RenameTarget {
  Location where;
  std::string name;
};
[[nodiscard]] std::optional<RenameTarget> prepare_rename(const Document& document,
                                                         Document::Place place);
// The edits that rename the label under the cursor (its definitions, its
// uses, and the same word as an operand of a line with an error), or the
// Czech reason why it cannot be done.
[[nodiscard]] std::expected<std::vector<TextEdit>, std::string> rename(const Document& document,
                                                                       Document::Place place,
                                                                       std::string_view new_name);

// The labels of the document, the first kMaxSymbols of them. A symbol
// points into the document's analysis (an outline of a long program must
// not copy it), so it lives no longer than the analysis.
struct Symbol {
  const LabelDefinition* label = nullptr;
};
// The text of the instruction a symbol's label names ("" when none), and the
// symbol's span: from the label to the end of its line.
[[nodiscard]] std::string_view symbol_instruction(const Document& document, const Symbol& symbol);
[[nodiscard]] Span symbol_span(const Document& document, const Symbol& symbol);
inline constexpr std::size_t kMaxSymbols = 10'000;
struct Outline {
  std::vector<Symbol> symbols;
  std::size_t left_out = 0;  // labels beyond kMaxSymbols
};
[[nodiscard]] Outline document_symbols(const Document& document);

// Instruction names and operators where a name is written (the named
// instructions first); labels defined above (the nearest first) and input
// row numbers where an operand of that kind is still missing; nothing in a
// comment, a label or after the last operand. The items are in the order a
// client should show them.
struct CompletionItem {
  enum class Kind : std::uint8_t { Variable = 6, Value = 12, Keyword = 14, Operator = 24 };
  std::string label;
  Kind kind = Kind::Keyword;
  std::string detail;
  std::string documentation;
  bool markdown = false;  // the documentation is Markdown, else plain text
  Location replaces{};    // the word that the item replaces
};
[[nodiscard]] std::vector<CompletionItem> completion(const Document& document,
                                                     Document::Place place);

// How much work one keystroke may cost the live values: cores × (instructions + input rows).
inline constexpr std::size_t kLiveWorkLimit = 30'000'000;

// Runs the document's program on its input for the live values (bounded by
// kLiveWorkLimit), unless already done for this text.
void compute_live_values(Document& document);

// The live values of instruction line `instruction`, if they were computed.
[[nodiscard]] std::optional<InstructionValues> live_values(const Document& document,
                                                           std::size_t instruction);

// The live values of every instruction line from line `first` to `last`
// (1-based), each at the end of its line.
struct InlayHint {
  std::size_t line = 0;
  std::size_t byte = 0;
  std::string label;
};
[[nodiscard]] std::vector<InlayHint> inlay_hints(const Document& document, std::size_t first,
                                                 std::size_t last);
// The same hints handed to `each` one at a time, in order, none kept.
void each_inlay_hint(const Document& document, std::size_t first, std::size_t last,
                     const std::function<void(const InlayHint&)>& each);

}  // namespace trevalo::lsp
