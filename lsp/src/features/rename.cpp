#include <algorithm>
#include <string>
#include <utility>

#include "features/features.hpp"
#include "features/sites.hpp"

namespace trevalo::lsp {
namespace {

// Whether `name` may stand as a label. The parser is the judge: a line that
// defines exactly this label and holds a valid instruction must parse
// cleanly, with the label read back unchanged (no colon, "#", line feed or
// surrounding white space slipped in).
bool is_label_name(std::string_view name) {
  const std::string line = std::string(name) + ": id";
  const ProgramAnalysis probe = analyze(line, 0);
  return probe.errors.empty() && probe.labels.size() == 1 && probe.name(probe.labels[0]) == name;
}

}  // namespace

std::optional<RenameTarget> prepare_rename(const Document& document, Document::Place place) {
  if (!document.analysed) return std::nullopt;
  const ProgramAnalysis& analysis = document.analysis;
  const auto label = label_at(analysis, place);
  if (!label || !analysis.labels[*label].valid) return std::nullopt;
  // The range is the word under the cursor: the definition or the reference.
  if (const auto reference = reference_at(analysis, place);
      reference && !label_definition_at(analysis, place)) {
    const Reference& found = analysis.references[*reference];
    return RenameTarget{{analysis.line(found), analysis.span(found)},
                        std::string(analysis.name(analysis.labels[*label]))};
  }
  const LabelDefinition& definition = analysis.labels[*label];
  return RenameTarget{{definition.line, definition.span}, std::string(analysis.name(definition))};
}

std::expected<std::vector<TextEdit>, std::string> rename(const Document& document,
                                                         Document::Place place,
                                                         std::string_view new_name) {
  const auto target = prepare_rename(document, place);
  if (!target) return std::unexpected("na tomto místě není návěští, které by šlo přejmenovat");
  const std::string& old_name = target->name;
  // Every use gets the new name: a long one would multiply the answer.
  constexpr std::size_t kMaxNameBytes = 256;
  if (new_name.size() > kMaxNameBytes) {
    return std::unexpected("název návěští je delší než " + std::to_string(kMaxNameBytes) +
                           " bajtů");
  }
  if (!is_label_name(new_name)) {
    return std::unexpected("„" + std::string(new_name) + "“ není platný název návěšti");
  }
  const ProgramAnalysis& analysis = document.analysis;
  std::vector<TextEdit> edits;
  const auto edit = [&](std::size_t line, Span span) {
    edits.push_back(TextEdit{.where = {line, span}, .new_text = std::string(new_name)});
  };
  // Every definition of the name and every use of it is renamed, so that a
  // label defined anew in each phase of a program stays one name. A name
  // already in use would capture references, so it is refused.
  for (const LabelDefinition& label : analysis.labels) {
    const std::string_view name = analysis.name(label);
    if (name == new_name && new_name != old_name) {
      return std::unexpected("návěští „" + std::string(new_name) + "“ už v programu je (řádek " +
                             std::to_string(label.line) + ")");
    }
    if (name == old_name) edit(label.line, label.span);
  }
  for (const Reference& reference : analysis.references) {
    if (reference.by_label() && analysis.name(analysis.labels[reference.definition]) == old_name) {
      edit(analysis.line(reference), analysis.span(reference));
    }
  }
  // A line with an error has no resolved operands ("x: mocnina s"), yet the
  // word is the label's: left alone, it would name nothing once fixed.
  for (const InstructionSite& site : analysis.instructions) {
    if (site.parsed) continue;
    const std::string_view line = document.line_text(site.line);
    for (const Span operand : analysis.operands(site)) {
      if (line.substr(operand.begin, operand.end - operand.begin) != old_name) continue;
      if (reference_at(analysis, {site.line, operand.begin})) continue;  // renamed above
      edit(site.line, operand);
    }
  }
  std::ranges::sort(edits, [](const TextEdit& a, const TextEdit& b) {
    return std::pair{a.where.line, a.where.span.begin} <
           std::pair{b.where.line, b.where.span.begin};
  });
  return edits;
}

}  // namespace trevalo::lsp
