#include "features/sites.hpp"

#include <algorithm>

namespace trevalo::lsp {

std::optional<std::size_t> instruction_on_line(const ProgramAnalysis& analysis, std::size_t line) {
  const auto& sites = analysis.instructions;
  const auto found = std::ranges::lower_bound(
      sites, line, {}, [](const InstructionSite& site) { return std::uint32_t{site.line}; });
  if (found == sites.end() || found->line != line) return std::nullopt;
  return static_cast<std::size_t>(found - sites.begin());
}

std::optional<std::size_t> reference_at(const ProgramAnalysis& analysis, Document::Place place) {
  const auto& refs = analysis.references;
  const auto line = [&](const Reference& reference) { return analysis.line(reference); };
  auto found = std::ranges::lower_bound(refs, place.line, {}, line);
  for (; found != refs.end() && line(*found) == place.line; ++found) {
    if (touches(analysis.span(*found), place.byte))
      return static_cast<std::size_t>(found - refs.begin());
  }
  return std::nullopt;
}

std::optional<std::size_t> label_definition_at(const ProgramAnalysis& analysis,
                                               Document::Place place) {
  const auto& labels = analysis.labels;
  auto found = std::ranges::lower_bound(labels, place.line, {}, [](const LabelDefinition& label) {
    return std::uint32_t{label.line};
  });
  for (; found != labels.end() && found->line == place.line; ++found) {
    if (touches(found->span, place.byte)) return static_cast<std::size_t>(found - labels.begin());
  }
  return std::nullopt;
}

std::optional<std::size_t> label_at(const ProgramAnalysis& analysis, Document::Place place) {
  if (const auto definition = label_definition_at(analysis, place)) return definition;
  if (const auto reference = reference_at(analysis, place)) {
    return analysis.references[*reference].label();
  }
  return std::nullopt;
}

std::string_view instruction_text(const Document& document, std::size_t index) {
  const InstructionSite& site = document.analysis.instructions[index];
  return document.analysis.text(site.line, document.analysis.written(site));
}

}  // namespace trevalo::lsp

namespace trevalo::lsp {

bool overlaps(Location where, Document::Place start, Document::Place end) noexcept {
  const auto before = [](Document::Place a, Document::Place b) {
    return a.line < b.line || (a.line == b.line && a.byte < b.byte);
  };
  // Touching ends count: a span of bytes 3 to 7 meets a range that starts at byte 7 of the same
  // line. An empty range, a mere cursor, works too.
  return !before({where.line, where.span.end}, start) &&
         !before(end, {where.line, where.span.begin});
}

std::string code_block(std::string_view code) {
  return "```trevalo\n" + std::string(code) + "\n```";
}

std::string instruction_help_markdown(const InstructionHelp& help) {
  // The code block ends right at its closing fence, so this line feed is needed to start the
  // summary on a new line.
  return code_block(help.syntax) + "\n" + std::string(help.summary) +
         "\n\nOperandy: " + std::string(help.operands);
}

}  // namespace trevalo::lsp
