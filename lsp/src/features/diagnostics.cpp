#include <string>
#include <utility>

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

Diagnostic diagnostic(Location where, Severity severity, std::string message) {
  return Diagnostic{
      .where = where, .severity = severity, .message = std::move(message), .code = {}};
}

constexpr Location kStartOfDocument{};

}  // namespace

Diagnostic error_diagnostic(const Document& document, std::size_t index) {
  return error_diagnostic(document, document.analysis, document.analysis.errors[index]);
}

Diagnostic error_diagnostic(const Document& document, const ProgramAnalysis& analysis,
                            const ErrorSite& site) {
  if (site.at == ParseError::Kind::EmptyProgram) {
    // A new file is empty for a moment: no error until it has a line.
    const bool blank = unicode::trim(document.text).empty();
    return diagnostic(kStartOfDocument, blank ? Severity::Information : Severity::Error,
                      analysis.message(site));
  }
  // In an exercise every error asks what it was probably meant as, as the
  // exercise's check in the other front ends lists it; elsewhere the quick
  // fixes offer those names.
  Diagnostic out = diagnostic(
      {site.line, site.span}, Severity::Error,
      document.exercise ? teaching::with_question(analysis.message(site),
                                                  teaching::near_misses(analysis.suggestions(site)))
                        : analysis.message(site));
  out.code = code_of(site.kind);
  if (site.kind == ParseInstructionError::Kind::NoSuchInput) {
    if (std::string note = input_note(document); !note.empty()) out.message += " " + note;
  }
  return out;
}

void DiagnosticList::add(Diagnostic diagnostic) {
  if (full()) {
    left_out(diagnostic.where, diagnostic.severity);
    return;
  }
  shown_.push_back(std::move(diagnostic));
}

void DiagnosticList::left_out(Location where, Severity severity) {
  if (errors_ + notes_ == 0) first_ = where;
  ++(severity == Severity::Error ? errors_ : notes_);
}

void DiagnosticList::left_out(std::size_t count, Severity severity) {
  (severity == Severity::Error ? errors_ : notes_) += count;
}

std::vector<Diagnostic> DiagnosticList::take() && {
  if (errors_ + notes_ > 0) {
    shown_.push_back(diagnostic(first_, errors_ > 0 ? Severity::Error : Severity::Information,
                                teaching::left_out(errors_, notes_)));
  }
  return std::move(shown_);
}

void add_diagnostics(const Document& document, DiagnosticList& out) {
  if (!document.analysed) {
    out.add(diagnostic(kStartOfDocument, Severity::Warning,
                       teaching::document_too_large(document.text.size(), kMaxAnalysedBytes)));
    return;
  }
  // The command line stops at a faulty input before it parses the program.
  if (document.input.problem) out.add(input_fault_diagnostic(document));
  const ProgramAnalysis& analysis = document.analysis;
  for (std::size_t i = 0; i < analysis.errors.size(); ++i) {
    if (out.full()) {
      const ErrorSite& site = analysis.errors[i];
      out.left_out({site.line, site.span}, Severity::Error);
    } else {
      out.add(error_diagnostic(document, i));
    }
  }
  // Those the analysis did not keep stand past the first one left out.
  out.left_out(analysis.error_count - analysis.errors.size(), Severity::Error);
  add_labels_defined_below(document, out);
  // A bare number operand names a result, not a value: say which one.
  for (const Reference& reference : analysis.references) {
    if (reference.by_label() || reference.target != Reference::Target::Result) continue;
    if (out.full()) {
      out.left_out({analysis.line(reference), analysis.span(reference)}, Severity::Information);
    } else {
      out.add(bare_number_diagnostic(document, reference));
    }
  }
}

const ProgramAnalysis& errors_on(const Document& document, Document::Place start,
                                 Document::Place end, std::optional<ProgramAnalysis>& fresh) {
  const ProgramAnalysis& analysis = document.analysis;
  if (analysis.error_count == analysis.errors.size() ||
      (!analysis.errors.empty() && end.line < analysis.errors.back().line)) {
    return analysis;
  }
  fresh = analyze(document.text, document.input.row_bound(),
                  ErrorBounds{.errors = 0, .first_line = start.line, .last_line = end.line});
  return *fresh;
}

std::vector<Diagnostic> diagnostics(const Document& document) {
  DiagnosticList out;
  add_diagnostics(document, out);
  return std::move(out).take();
}

Diagnostic bare_number_diagnostic(const Document& document, const Reference& reference) {
  const ProgramAnalysis& analysis = document.analysis;
  return diagnostic({analysis.line(reference), analysis.span(reference)}, Severity::Information,
                    teaching::bare_number(analysis, reference));
}

}  // namespace trevalo::lsp
