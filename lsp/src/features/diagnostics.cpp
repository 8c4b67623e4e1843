#include <string>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

enum Severity { kError = 1, kWarning = 2, kInformation = 3 };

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

Json diagnostic(Json range, Severity severity, std::string message) {
  return Json{{"range", std::move(range)},
              {"severity", severity},
              {"source", "trevalo"},
              {"message", std::move(message)}};
}

Json start_of_document() {
  return range_json({}, {});
}

}  // namespace

Json error_diagnostic(const Document& document, std::size_t index) {
  const ErrorSite& site = document.analysis.errors[index];
  if (site.error.kind == ParseError::Kind::EmptyProgram) {
    return diagnostic(start_of_document(), kError, site.error.message());
  }
  Json out = diagnostic(document.range(site.line, site.span), kError, site.error.error.message());
  out["code"] = code_of(site.error.error.kind);
  return out;
}

Json diagnostics(const Document& document) {
  Json out = Json::array();
  if (!document.analysed) {
    out.push_back(diagnostic(start_of_document(), kWarning,
                             teaching::document_too_large(document.text.size(), kMaxAnalysedBytes)));
    return out;
  }
  if (document.input.problem) {
    // The command line stops at a faulty input before it parses the program.
    Json input_error = diagnostic(start_of_document(), kError, *document.input.problem);
    input_error["source"] = "trevalo: " + document.input.path;
    out.push_back(std::move(input_error));
  }
  const ProgramAnalysis& analysis = document.analysis;
  for (std::size_t i = 0; i < analysis.errors.size(); ++i) {
    out.push_back(error_diagnostic(document, i));
  }
  // A bare number operand names a result, not a value: say which one.
  for (const Reference& reference : analysis.references) {
    if (reference.by_label || reference.target != Reference::Target::Result) continue;
    out.push_back(diagnostic(document.range(reference.line, reference.span), kInformation,
                             teaching::bare_number(reference, instruction_text(document, reference.index))));
  }
  return out;
}

}  // namespace trevalo::lsp
