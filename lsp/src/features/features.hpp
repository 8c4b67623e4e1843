// The features of the server, one file each. Every feature is a plain
// function over an open document (its text and the library's analysis) that
// returns the protocol's JSON shape of its answer; none reads a message or
// knows about requests.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "document.hpp"
#include "position.hpp"
#include "protocol.hpp"

namespace trevalo::lsp {

// Every error the command line would report, on its word, and the hints
// that it cannot give (what a bare number operand names).
[[nodiscard]] Json diagnostics(const Document& document);
// The diagnostic of error `index` of the analysis (shared with the quick fixes).
[[nodiscard]] Json error_diagnostic(const Document& document, std::size_t index);

// "Did you mean": one quick fix per suggestion of an error within `range`.
[[nodiscard]] Json code_actions(const Document& document, Position start, Position end);

// Markdown help on an instruction name, a reference or a label, or null.
[[nodiscard]] Json hover(const Document& document, Position position);

// Where the label or the result under the cursor is defined, or null.
[[nodiscard]] Json definition(const Document& document, Position position);

// Every use of the label (or of the result) under the cursor.
[[nodiscard]] Json references(const Document& document, Position position,
                              bool include_declaration);

// The range and the name of the label under the cursor, or nullopt.
struct RenameTarget {
  Json range;
  std::string name;
};
[[nodiscard]] std::optional<RenameTarget> prepare_rename(const Document& document,
                                                         Position position);
// The workspace edit that renames the label under the cursor, or the Czech
// reason why it cannot be done.
[[nodiscard]] std::expected<Json, std::string> rename(const Document& document, Position position,
                                                      std::string_view new_name);

// The labels of the document.
[[nodiscard]] Json document_symbols(const Document& document);

// Instruction names and operators where a name is written; labels defined
// above and input row numbers where an operand is.
[[nodiscard]] Json completion(const Document& document, Position position);

// How much work one keystroke may cost the live values: cores × (instructions + input rows).
inline constexpr std::size_t kLiveWorkLimit = 30'000'000;

// Runs the document's program on its input for the live values (bounded by
// kLiveWorkLimit), unless already done for this text.
void compute_live_values(Document& document);

// The live values of every instruction line between `start` and `end`.
[[nodiscard]] Json inlay_hints(const Document& document, Position start, Position end);

}  // namespace trevalo::lsp
