#include <string>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

using Severity = Diagnostic::Severity;

std::string_view code_of(ParseInstructionError::Kind kind) noexcept {
  using Kind = ParseInstructionError::Kind;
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
  return Diagnostic{.where = where, .severity = severity, .message = std::move(message), .code = {}};
}

constexpr Location kStartOfDocument{};

}  // namespace

Diagnostic error_diagnostic(const Document& document, std::size_t index) {
  const ErrorSite& site = document.analysis.errors[index];
  if (site.error.kind == ParseError::Kind::EmptyProgram) {
    return diagnostic(kStartOfDocument, Severity::Error, site.error.message());
  }
  Diagnostic out = diagnostic({site.line, site.span}, Severity::Error, site.error.error.message());
  out.code = code_of(site.error.error.kind);
  return out;
}

std::vector<Diagnostic> diagnostics(const Document& document) {
  std::vector<Diagnostic> out;
  if (!document.analysed) {
    out.push_back(diagnostic(kStartOfDocument, Severity::Warning,
                             teaching::document_too_large(document.text.size(), kMaxAnalysedBytes)));
    return out;
  }
  if (document.input.problem) {
    // The command line stops at a faulty input before it parses the program.
    Diagnostic input_error = diagnostic(kStartOfDocument, Severity::Error, *document.input.problem);
    input_error.source = "trevalo: " + document.input.path;
    out.push_back(std::move(input_error));
  }
  const ProgramAnalysis& analysis = document.analysis;
  for (std::size_t i = 0; i < analysis.errors.size(); ++i) {
    out.push_back(error_diagnostic(document, i));
  }
  // A bare number operand names a result, not a value: say which one.
  for (const Reference& reference : analysis.references) {
    if (reference.by_label || reference.target != Reference::Target::Result) continue;
    out.push_back(diagnostic({reference.line, reference.span}, Severity::Information,
                             teaching::bare_number(reference, instruction_text(document, reference.index))));
  }
  return out;
}

}  // namespace trevalo::lsp
