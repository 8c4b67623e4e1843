// Help with the classic mistakes of a first program: a number meant as a
// value (it names a result), and a label used above its definition.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/teaching.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo::lsp {
namespace {

using Kind = ParseInstructionError::Kind;

// True when `word` is a number that `const` takes.
bool is_value(std::string_view word) {
  const auto parsed = parse_inst("const " + std::string(word), LabelTable{}, 0, 0);
  return parsed && *parsed && std::holds_alternative<Const>(**parsed);
}

// A label for the constant `number` that the program does not use yet:
// "k5", "k_minus5", then "k5_2" and so on.
std::string free_label(const ProgramAnalysis& analysis, std::string_view number) {
  std::string base = "k";
  for (const char c : number) {
    if (c == '-') {
      base += "_minus";
    } else if (c != '+') {
      base += c;
    }
  }
  const auto taken = [&](std::string_view name) {
    return std::ranges::any_of(analysis.labels, [&](const LabelDefinition& label) {
      return analysis.name(label) == name;
    });
  };
  std::string name = base;
  for (std::size_t n = 2; taken(name); ++n) name = base + "_" + std::to_string(n);
  return name;
}

// The first line of instruction `index` with its labels above it.
std::size_t first_line_of(const ProgramAnalysis& analysis, std::size_t index) {
  std::size_t line = analysis.instructions[index].line;
  for (const LabelDefinition& label : analysis.labels) {
    if (label.instruction() == index) line = std::min<std::size_t>(line, label.line);
  }
  return line;
}

// "k5: const 5" above instruction `index`, the operand replaced by its
// label, and every bare number naming a later result moved up by one.
CodeAction constant_fix(const Document& document, std::size_t index, Location operand,
                        Diagnostic fixes) {
  const ProgramAnalysis& analysis = document.analysis;
  const std::string_view number =
      document.line_text(operand.line)
          .substr(operand.span.begin, operand.span.end - operand.span.begin);
  const std::string name = free_label(analysis, number);
  CodeAction action{.title = teaching::make_constant(number),
                    .fixes = std::move(fixes),
                    .preferred = false,
                    .edits = {},
                    .command = {}};
  action.edits.push_back(TextEdit{.where = {first_line_of(analysis, index), {}},
                                  .new_text = name + ": const " + std::string(number) + "\n"});
  action.edits.push_back(TextEdit{.where = operand, .new_text = name});
  for (const Reference& reference : analysis.references) {
    const Location written{analysis.line(reference), analysis.span(reference)};
    if (reference.by_label() || reference.target != Reference::Target::Result ||
        reference.index < index || (written.line == operand.line && written.span == operand.span)) {
      continue;
    }
    action.edits.push_back(
        TextEdit{.where = written, .new_text = std::to_string(std::size_t{reference.index} + 2)});
  }
  return action;
}

}  // namespace

std::vector<CodeAction> constant_fixes(const Document& document, const ProgramAnalysis& errors,
                                       Document::Place start, Document::Place end) {
  std::vector<CodeAction> out;
  const ProgramAnalysis& analysis = document.analysis;
  // A number that names no result, or that is no label ("-1").
  for (const ErrorSite& site : errors.errors) {
    if (site.at != ParseError::Kind::AtLine || !overlaps({site.line, site.span}, start, end)) {
      continue;
    }
    const Kind kind = site.kind;
    const bool number =
        kind == Kind::NoSuchResult ||
        (kind == Kind::UndefinedLabel && is_value(analysis.text(site.line, site.word)));
    const auto index = instruction_on_line(analysis, site.line);
    if (!number || !index) continue;
    out.push_back(constant_fix(document, *index, {site.line, site.span},
                               error_diagnostic(document, errors, site)));
  }
  // A number that names a result where a value may have been meant.
  for (const Reference& reference : analysis.references) {
    const Location written{analysis.line(reference), analysis.span(reference)};
    if (reference.by_label() || reference.target != Reference::Target::Result ||
        !overlaps(written, start, end)) {
      continue;
    }
    out.push_back(constant_fix(document, reference.instruction, written,
                               bare_number_diagnostic(document, reference)));
  }
  return out;
}

void add_labels_defined_below(const Document& document, DiagnosticList& out) {
  const ProgramAnalysis& analysis = document.analysis;
  // The lines of each name's definitions, in text order, made only when a
  // label is undefined somewhere: one look-up per error, not a scan.
  std::unordered_map<std::string_view, std::vector<std::size_t>, LabelHash, std::equal_to<>> lines;
  for (const ErrorSite& site : analysis.errors) {
    if (site.at != ParseError::Kind::AtLine || site.kind != Kind::UndefinedLabel) continue;
    if (lines.empty()) {
      for (const LabelDefinition& label : analysis.labels)
        lines[analysis.name(label)].push_back(label.line);
    }
    const std::string_view name = analysis.text(site.line, site.word);
    const auto found = lines.find(name);
    if (found == lines.end()) continue;
    const auto below = std::ranges::lower_bound(found->second, site.line);
    if (below == found->second.end()) continue;
    if (out.full()) {
      out.left_out({site.line, site.span}, Diagnostic::Severity::Information);
      continue;
    }
    out.add(Diagnostic{.where = {site.line, site.span},
                       .severity = Diagnostic::Severity::Information,
                       .message = teaching::label_defined_below(name, *below),
                       .code = {}});
  }
  // The analysis counted those of the errors it did not keep (past the cap).
  out.left_out(analysis.left_out_defined_below, Diagnostic::Severity::Information);
}

}  // namespace trevalo::lsp
