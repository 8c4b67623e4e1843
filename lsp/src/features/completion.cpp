#include <string>
#include <unordered_set>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

enum ItemKind { kValue = 12, kKeyword = 14, kVariable = 6, kOperator = 24 };

// Row numbers offered at most (an input of a million rows is typed, not picked).
constexpr std::size_t kMaxRowItems = 200;

Json instruction_names() {
  Json items = Json::array();
  for (const InstructionHelp& help : kInstructionHelp) {
    const bool word = help.name.front() >= 'a' && help.name.front() <= 'z';
    items.push_back(Json{
        {"label", help.name},
        {"kind", word ? kKeyword : kOperator},
        {"detail", help.syntax},
        {"documentation", std::string(help.summary) + " (" + std::string(help.operands) + ")"}});
  }
  return items;
}

// Labels that an operand of instruction line `index` can name: those entered
// before it, the latest definition of each name.
Json labels_above(const Document& document, std::size_t index) {
  Json items = Json::array();
  std::unordered_set<std::string_view> seen;
  const auto& labels = document.analysis.labels;
  for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
    if (!label->valid || !label->instruction || *label->instruction >= index) continue;
    if (!seen.insert(label->name).second) continue;
    items.push_back(Json{{"label", label->name},
                         {"kind", kVariable},
                         {"detail", teaching::label_detail(
                                        *label, instruction_text(document, *label->instruction))}});
  }
  return items;
}

Json row_numbers(const Document& document) {
  Json items = Json::array();
  if (!document.input.rows) return items;
  const auto& rows = document.input.rows->rows;
  for (std::size_t row = 0; row < rows.size() && row < kMaxRowItems; ++row) {
    const std::string detail = teaching::first_values(rows[row], rows[row].size());
    items.push_back(Json{{"label", std::to_string(row + 1)}, {"kind", kValue}, {"detail", detail}});
  }
  return items;
}

}  // namespace

Json completion(const Document& document, Position position) {
  if (!document.analysed) return Json::array();
  const Document::Place place = document.place(position);
  const auto index = instruction_on_line(document.analysis, place.line);
  if (!index) return instruction_names();
  const InstructionSite& site = document.analysis.instructions[*index];
  if (place.byte <= site.name.end) return instruction_names();
  if (site.spec == nullptr) return Json::array();
  switch (site.spec->operand_type) {
    case OperandType::Reference:
      return labels_above(document, *index);
    case OperandType::RowNumber:
      return row_numbers(document);
    case OperandType::None:
    case OperandType::SignedNumber:
      break;
  }
  return Json::array();
}

}  // namespace trevalo::lsp
