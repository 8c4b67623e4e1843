#include <string>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

Hover markdown(std::size_t line, Span span, std::string text) {
  return Hover{.markdown = std::move(text), .where = {line, span}};
}

// The live values of result `instruction` as the inlay hints show them,
// for clients that draw no hints; empty when there are none.
std::string values_text(const Document& document, std::size_t instruction) {
  const std::optional<InstructionValues> values = live_values(document, instruction);
  if (!values) return {};
  const std::size_t cores = document.input.rows ? document.input.rows->cores : 0;
  // A plain line: a code span shows its backticks in clients that render
  // Markdown only partly.
  return teaching::result_values(*values, cores);
}

// `text` and, after an empty line, the values of result `instruction`.
std::string with_values(std::string text, const Document& document, std::size_t instruction) {
  if (std::string values = values_text(document, instruction); !values.empty()) {
    text += "\n\n" + values;
  }
  return text;
}

std::string reference_text(const Document& document, const Reference& reference) {
  const ProgramAnalysis& analysis = document.analysis;
  std::string text = teaching::reference(analysis, reference);
  if (reference.target == Reference::Target::InputRow) {
    const auto& rows = document.input.rows;
    if (rows && reference.index < rows->rows.size()) {
      text += " (" + document.input.path + "): `" +
              teaching::first_values(rows->rows[reference.index], rows->cores) + "`";
    }
    return text;
  }
  return with_values(text + ":\n" + code_block(document.line_text(analysis.target_line(reference))),
                     document, reference.index);
}

std::optional<Hover> help_at(const Document& document, Document::Place place) {
  const ProgramAnalysis& analysis = document.analysis;
  if (const auto reference = reference_at(analysis, place)) {
    const Reference& found = analysis.references[*reference];
    return markdown(analysis.line(found), analysis.span(found), reference_text(document, found));
  }
  if (const auto index = label_definition_at(analysis, place)) {
    const LabelDefinition& label = analysis.labels[*index];
    std::string text = teaching::label(label, analysis);
    if (label.instruction()) {
      const InstructionSite& named = analysis.instructions[*label.instruction()];
      text = with_values(text + ":\n" + code_block(document.line_text(named.line)), document,
                         *label.instruction());
    }
    return markdown(label.line, label.span, std::move(text));
  }
  if (const auto index = instruction_on_line(analysis, place.line)) {
    const InstructionSite& site = analysis.instructions[*index];
    const Span name = analysis.name_span(site);
    if (touches(name, place.byte) && site.spec() != nullptr) {
      if (const InstructionHelp* help = instruction_help(site.spec()->name)) {
        return markdown(site.line, name,
                        with_values(instruction_help_markdown(*help), document, *index));
      }
    }
    // Elsewhere on the instruction: its values.
    const std::string_view written = instruction_text(document, *index);
    const Span part{site.name_begin, site.name_begin + written.size()};
    if (std::string values = values_text(document, *index);
        !values.empty() && touches(part, place.byte)) {
      return markdown(site.line, part, std::move(values));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Hover> hover(const Document& document, Document::Place place) {
  if (!document.analysed) return std::nullopt;
  std::optional<Hover> found = help_at(document, place);
  // The first faulty line: the values of the lines below are not known, say
  // so where a client without inlay hints asks.
  if (place.line != 0 && place.line == document.run_stop_line) {
    const std::string stop = teaching::values_stop_here();
    if (found) {
      found->markdown += "\n\n" + stop;
    } else {
      found = markdown(place.line, {0, document.line_text(place.line).size()}, stop);
    }
  }
  return found;
}

}  // namespace trevalo::lsp
