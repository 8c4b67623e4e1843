#include <algorithm>
#include <string>
#include <unordered_set>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/cursor.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

using Kind = CompletionItem::Kind;

// Row numbers offered at most (an input of a million rows is typed, not picked).
constexpr std::size_t kMaxRowItems = 200;

std::vector<CompletionItem> instruction_names() {
  std::vector<CompletionItem> items;
  // Named instructions first, in the table's order: a first program starts
  // with "input", and a client that takes the first item must not write "!=".
  std::vector<const InstructionHelp*> order;
  for (const InstructionHelp& help : kInstructionHelp) order.push_back(&help);
  std::ranges::stable_partition(order, [](const InstructionHelp* help) {
    return help->name.front() >= 'a' && help->name.front() <= 'z';
  });
  for (const InstructionHelp* entry : order) {
    const InstructionHelp& help = *entry;
    const bool word = help.name.front() >= 'a' && help.name.front() <= 'z';
    items.push_back(CompletionItem{.label = std::string(help.name),
                                   .kind = word ? Kind::Keyword : Kind::Operator,
                                   .detail = std::string(help.syntax),
                                   .documentation = instruction_help_markdown(help),
                                   .markdown = true});
  }
  return items;
}

// Labels that an operand of instruction line `index` can name: those entered
// before it, the latest definition of each name.
std::vector<CompletionItem> labels_above(const Document& document, std::size_t index) {
  std::vector<CompletionItem> items;
  std::unordered_set<std::string_view> seen;
  const auto& labels = document.analysis.labels;
  for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
    if (!label->valid || !label->instruction() || *label->instruction() >= index) continue;
    const std::string_view name = document.analysis.name(*label);
    if (!seen.insert(name).second) continue;
    items.push_back(CompletionItem{
        .label = std::string(name),
        .kind = Kind::Variable,
        .detail = teaching::label_detail(*label, instruction_text(document, *label->instruction())),
        .documentation = {}});
  }
  return items;
}

std::vector<CompletionItem> row_numbers(const Document& document) {
  std::vector<CompletionItem> items;
  if (!document.input.rows) return items;
  const auto& rows = document.input.rows->rows;
  for (std::size_t row = 0; row < rows.size() && row < kMaxRowItems; ++row) {
    // Rows are numbered from 1 in a program, so rows[0] is offered as "1".
    items.push_back(CompletionItem{.label = std::to_string(row + 1),
                                   .kind = Kind::Value,
                                   .detail = teaching::first_values(rows[row], rows[row].size()),
                                   .documentation = {}});
  }
  return items;
}

}  // namespace

std::vector<CompletionItem> completion(const Document& document, Document::Place place) {
  if (!document.analysed) return {};
  const CursorSlot slot = slot_at(document.line_text(place.line), place.byte);
  std::vector<CompletionItem> items;
  switch (slot.kind) {
    case CursorSlot::Kind::Nothing:
      return {};
    case CursorSlot::Kind::Name:
      items = instruction_names();
      break;
    case CursorSlot::Kind::Operand:
      // Other operand types leave the list empty, as does a reference on a line for which the
      // analysis has no instruction.
      if (slot.spec->operand_type == OperandType::RowNumber) {
        items = row_numbers(document);
      } else if (slot.spec->operand_type == OperandType::Reference) {
        if (const auto index = instruction_on_line(document.analysis, place.line)) {
          items = labels_above(document, *index);
        }
      }
      break;
  }
  // Each item replaces the word being typed ("<" becomes "<=", not "<<=").
  for (CompletionItem& item : items) item.replaces = Location{place.line, slot.word};
  return items;
}

}  // namespace trevalo::lsp
