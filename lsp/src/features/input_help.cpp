// The input file beside a program, as a beginner meets it: which file was
// read or looked for, its faults where the program reads the input, and a
// quick fix that creates it.
#include <algorithm>
#include <string>

#include "features/exercise.hpp"
#include "features/features.hpp"
#include "features/sites.hpp"
#include "input_watch.hpp"
#include "live_input.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

// The first instruction that reads the input, from its name to its last operand.
std::optional<Location> first_input_use(const Document& document) {
  for (std::size_t i = 0; i < document.analysis.instructions.size(); ++i) {
    const InstructionSite& site = document.analysis.instructions[i];
    if (site.spec() == nullptr || site.spec()->kind != InstructionKind::Input) continue;
    return Location{site.line,
                    Span{site.name_begin, site.name_begin + instruction_text(document, i).size()}};
  }
  return std::nullopt;
}

// The number of input rows the program reads: the largest N of its "input N".
std::size_t rows_read(const ProgramAnalysis& analysis) {
  std::size_t rows = 1;
  for (const Reference& reference : analysis.references) {
    if (reference.target == Reference::Target::InputRow)
      rows = std::max(rows, std::size_t{reference.index} + 1);
  }
  for (const ErrorSite& site : analysis.errors) {
    if (site.at == ParseError::Kind::AtLine &&
        site.kind == ParseInstructionError::Kind::NoSuchInput && site.number <= kMaxCreatedRows) {
      rows = std::max(rows, static_cast<std::size_t>(site.number));
    }
  }
  // Of the errors left out only the largest row is known.
  if (analysis.left_out_input_row <= kMaxCreatedRows) {
    rows = std::max(rows, static_cast<std::size_t>(analysis.left_out_input_row));
  }
  return std::min(rows, kMaxCreatedRows);
}

}  // namespace

std::string input_note(const Document& document) {
  if (!document.input.path.empty()) return teaching::input_file_read(document.input.path);
  const auto path = input_path_of(document.uri);
  return path ? teaching::input_file_missing(*path) : std::string();
}

Diagnostic input_fault_diagnostic(const Document& document) {
  // Where the program reads the input; without "input", at its start.
  return Diagnostic{.where = first_input_use(document).value_or(Location{}),
                    .severity = Diagnostic::Severity::Error,
                    // A file that cannot be read is named by its message already.
                    .message = document.input.unreadable
                                   ? document.input.problem.value_or("")
                                   : teaching::input_file_fault(
                                         document.input.path, document.input.problem.value_or("")),
                    .code = {},
                    .source = "trevalo: " + document.input.path};
}

std::optional<NewFile> input_file_to_create(const Document& document) {
  if (!document.analysed || !document.input.path.empty()) return std::nullopt;
  auto path = input_path_of(document.uri);
  if (!path) return std::nullopt;
  const std::size_t cores =
      document.input.rows ? std::max<std::size_t>(document.input.rows->cores, 1) : 1;
  std::string row;
  for (std::size_t core = 0; core < std::min(cores, kMaxCreatedCores); ++core) {
    row += core == 0 ? "0" : " 0";
  }
  row += '\n';
  std::string text;
  for (std::size_t i = rows_read(document.analysis); i > 0; --i) text += row;
  return NewFile{.path = std::move(*path), .text = std::move(text)};
}

std::vector<CodeAction> input_file_fixes(const Document& document, const ProgramAnalysis& errors,
                                         Document::Place start, Document::Place end) {
  std::vector<CodeAction> out;
  if (!document.input.path.empty()) return out;
  const auto path = input_path_of(document.uri);
  if (!path) return out;
  const std::string title = teaching::create_input_file(path->substr(path->rfind('/') + 1));
  // The whole line counts: the cursor is rarely on the row number itself.
  const auto on_range = [&](std::size_t line) { return start.line <= line && line <= end.line; };
  for (const ErrorSite& site : errors.errors) {
    if (site.at != ParseError::Kind::AtLine ||
        site.kind != ParseInstructionError::Kind::NoSuchInput || !on_range(site.line)) {
      continue;
    }
    out.push_back(CodeAction{.title = title,
                             .fixes = error_diagnostic(document, errors, site),
                             .preferred = true,
                             .edits = {},
                             .command = kCreateInputCommand});
  }
  // Without any input, "input N" is a warning; the same file fixes it.
  for (Diagnostic& warning : no_input_warnings(document, start.line, end.line)) {
    out.push_back(CodeAction{.title = title,
                             .fixes = std::move(warning),
                             .preferred = true,
                             .edits = {},
                             .command = kCreateInputCommand});
  }
  return out;
}

}  // namespace trevalo::lsp
