// Exercises in the editor: a code lens that checks the program against the
// public tests of its exercise (ukol.toml), the same check on saving, each
// failing test as a diagnostic, and the warning for an `input N` when no
// input is known at all (the program is likely right, its input elsewhere).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document.hpp"
#include "features/features.hpp"

namespace trevalo::lsp {

// The command of the code lens; its one argument is the document's URI.
inline constexpr std::string_view kCheckCommand = "trevalo.overitUkol";
// The command that reveals the exercise's next hint (argument: the URI).
inline constexpr std::string_view kHintCommand = "trevalo.napoveda";

struct CodeLens {
  Location where;
  std::string title;
  std::string_view command;
};

// "Ověřit úkol" on the first line of a program that belongs to an exercise.
[[nodiscard]] std::vector<CodeLens> code_lenses(const Document& document);

// Checks the document's text against the public tests of its exercise and
// keeps the result in the document; returns the summary for the person
// (the score line and the cost, or why there was nothing to check).
struct CheckSummary {
  std::string text;
  bool passed = false;
};
[[nodiscard]] CheckSummary check_exercise(Document& document);

// The action that reveals the next of the exercise's hints, while some are left.
[[nodiscard]] std::vector<CodeAction> hint_actions(const Document& document);
// Reveals the next hint (or the last again when all are shown): its heading
// and Markdown, or why there is none.
[[nodiscard]] CheckSummary reveal_hint(Document& document);

// The warning on each `input N` operand when no input is known at all (no
// input file, no core count, no exercise): that none was found and how to
// give one. Only the warnings that `out` shows are made; the rest are counted.
void add_no_input_warnings(const Document& document, DiagnosticList& out);
// The warnings of those operands on the lines from `first` to `last` (1-based).
[[nodiscard]] std::vector<Diagnostic> no_input_warnings(const Document& document, std::size_t first,
                                                        std::size_t last);

// Diagnostics of the exercise: why its file cannot be used, and one per
// failing test of the last check.
[[nodiscard]] std::vector<Diagnostic> exercise_diagnostics(const Document& document);

}  // namespace trevalo::lsp
