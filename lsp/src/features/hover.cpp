#include <string>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

Hover markdown(std::size_t line, Span span, std::string text) {
  return Hover{.markdown = std::move(text), .where = {line, span}};
}

std::string code_block(std::string_view code) {
  return "```trevalo\n" + std::string(code) + "\n```";
}

std::string instruction_help_text(const InstructionHelp& help) {
  return code_block(help.syntax) + "\n" + std::string(help.summary) +
         "\n\nOperandy: " + std::string(help.operands);
}

std::string reference_text(const Document& document, const Reference& reference) {
  const std::string_view written = document.line_text(reference.line)
                                       .substr(reference.span.begin,
                                               reference.span.end - reference.span.begin);
  std::string text = teaching::reference(reference, written);
  if (reference.target == Reference::Target::InputRow) {
    const auto& rows = document.input.rows;
    if (rows && reference.index < rows->rows.size()) {
      text += " (" + document.input.path + "): `" +
              teaching::first_values(rows->rows[reference.index], rows->cores) + "`";
    }
    return text;
  }
  return text + ":\n" + code_block(document.line_text(reference.target_line));
}

}  // namespace

std::optional<Hover> hover(const Document& document, Document::Place place) {
  if (!document.analysed) return std::nullopt;
  const ProgramAnalysis& analysis = document.analysis;
  if (const auto reference = reference_at(analysis, place)) {
    const Reference& found = analysis.references[*reference];
    return markdown(found.line, found.span, reference_text(document, found));
  }
  if (const auto index = label_definition_at(analysis, place)) {
    const LabelDefinition& label = analysis.labels[*index];
    std::string text = teaching::label(label, analysis);
    if (label.instruction) {
      const InstructionSite& named = analysis.instructions[*label.instruction];
      text += ":\n" + code_block(document.line_text(named.line));
    }
    return markdown(label.line, label.span, std::move(text));
  }
  if (const auto index = instruction_on_line(analysis, place.line)) {
    const InstructionSite& site = analysis.instructions[*index];
    if (touches(site.name, place.byte) && site.spec != nullptr) {
      if (const InstructionHelp* help = instruction_help(site.spec->name)) {
        return markdown(site.line, site.name, instruction_help_text(*help));
      }
    }
  }
  return std::nullopt;
}

}  // namespace trevalo::lsp
