#include <string>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/cursor.hpp"
#include "trevalo/instruction_help.hpp"
#include "trevalo/line_syntax.hpp"

namespace trevalo::lsp {

std::optional<SignatureHelp> signature_help(const Document& document, Document::Place place) {
  if (!document.analysed) return std::nullopt;
  const CursorSlot slot = slot_at(document.line_text(place.line), place.byte);
  if (slot.kind != CursorSlot::Kind::Operand || slot.spec == nullptr) return std::nullopt;
  const InstructionHelp* help = instruction_help(slot.spec->name);
  if (help == nullptr) return std::nullopt;
  // The syntax's words after the name are the operands' names ("P X Y").
  LineSyntax syntax;
  split_line(help->syntax, syntax);
  SignatureHelp out{.label = std::string(help->syntax),
                    .parameters = {},
                    .active = slot.operand,
                    .documentation = std::string(help->summary) + "\n\nOperandy: " +
                                     std::string(help->operands)};
  for (std::size_t i = 1; i < syntax.words.size(); ++i) out.parameters.emplace_back(syntax.words[i]);
  if (out.parameters.empty()) return std::nullopt;
  return out;
}

}  // namespace trevalo::lsp
