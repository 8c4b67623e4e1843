/*
 * Turns the stored analysis into the diagnostics of a document: the fault of the input file, then
 * the program's errors, labels defined below their use, and notes on bare numbers. Nothing is
 * analysed again here, so the analysis must match the current text. error_diagnostic also serves
 * the quick fixes, which attach the same diagnostic to each action.
 */
#include <algorithm>
#include <iterator>
#include <string>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/teaching.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo::lsp {
namespace {

using Severity = Diagnostic::Severity;

std::string_view code_of(ParseInstructionError::Kind kind) noexcept {
  using Kind = ParseInstructionError::Kind;
  // Without a default branch a compiler can warn when a new kind has no code here; the return
  // after the switch covers a value outside the enumerators.
  switch (kind) {
    case Kind::InvalidLabel:
      return "invalid-label";
    case Kind::UnknownInstruction:
      return "unknown-instruction";
    case Kind::WrongArgumentCount:
      return "wrong-argument-count";
    case Kind::NoSuchResult:
      return "no-such-result";
    case Kind::UndefinedLabel:
      return "undefined-label";
    case Kind::InvalidNumber:
      return "invalid-number";
    case Kind::NoSuchInput:
      return "no-such-input";
  }
  return "error";
}

// The code stays empty; a caller that has one sets it on the result.
Diagnostic diagnostic(Location where, Severity severity, std::string message) {
  return Diagnostic{.where = where, .severity = severity, .message = std::move(message), .code = {}};
}

constexpr Location kStartOfDocument{};

}  // namespace

// `index` must be a valid position in analysis.errors; it is not checked.
Diagnostic error_diagnostic(const Document& document, std::size_t index) {
  const ErrorSite& site = document.analysis.errors[index];
  // An empty program is handled before the nested site.error.error is read, since that part
  // describes a faulty instruction.
  if (site.error.kind == ParseError::Kind::EmptyProgram) {
    // A new file is empty for a moment: no error until it has a line.
    const bool blank = unicode::trim(document.text).empty();
    return diagnostic(kStartOfDocument, blank ? Severity::Information : Severity::Error,
                      site.error.message());
  }
  Diagnostic out = diagnostic({site.line, site.span}, Severity::Error, site.error.error.message());
  out.code = code_of(site.error.error.kind);
  if (site.error.error.kind == ParseInstructionError::Kind::NoSuchInput) {
    if (std::string note = input_note(document); !note.empty()) out.message += " " + note;
  }
  return out;
}

std::vector<Diagnostic> diagnostics(const Document& document) {
  std::vector<Diagnostic> out;
  // The size warning stands alone: set_text keeps no line index for such a text, and its cleared
  // analysis must not pass for a program without errors.
  if (!document.analysed) {
    out.push_back(diagnostic(kStartOfDocument, Severity::Warning,
                             teaching::document_too_large(document.text.size(), kMaxAnalysedBytes)));
    return out;
  }
  // The command line stops at a faulty input before it parses the program.
  if (document.input.problem) out.push_back(input_fault_diagnostic(document));
  const ProgramAnalysis& analysis = document.analysis;
  for (std::size_t i = 0; i < analysis.errors.size(); ++i) {
    out.push_back(error_diagnostic(document, i));
  }
  std::ranges::move(labels_defined_below(document), std::back_inserter(out));
  // A bare number operand names a result, not a value: say which one.
  for (const Reference& reference : analysis.references) {
    // Operands written as labels and those naming an input row need no note; only a number that
    // resolved to a result gets one.
    if (reference.by_label || reference.target != Reference::Target::Result) continue;
    out.push_back(bare_number_diagnostic(document, reference));
  }
  return out;
}

Diagnostic bare_number_diagnostic(const Document& document, const Reference& reference) {
  return diagnostic({reference.line, reference.span}, Severity::Information,
                    teaching::bare_number(reference, instruction_text(document, reference.index)));
}

}  // namespace trevalo::lsp
