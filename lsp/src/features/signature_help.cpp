#include <algorithm>
#include <string>

#include "features/features.hpp"
#include "features/sites.hpp"
#include "trevalo/cursor.hpp"
#include "trevalo/instruction_help.hpp"
#include "trevalo/line_syntax.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo::lsp {

// The help shows while operands are still to be written, and stops once the
// last one has a word.
std::optional<SignatureHelp> signature_help(const Document& document, Document::Place place) {
  if (!document.analysed) return std::nullopt;
  const std::string_view line = document.line_text(place.line);
  const CursorSlot slot = slot_at(line, place.byte);
  if (slot.kind != CursorSlot::Kind::Operand || slot.spec == nullptr) return std::nullopt;
  // Only while operands are being written at the end of the line: on a
  // finished operand a client that shows one answer (Emacs's echo area)
  // shows the hover with the values instead.
  if (!unicode::trim(line.substr(std::min(place.byte, line.size()))).empty()) return std::nullopt;
  if (slot.word.begin != slot.word.end && slot.operand + 1 == slot.spec->operand_count) {
    return std::nullopt;
  }
  const InstructionHelp* help = instruction_help(slot.spec->name);
  if (help == nullptr) return std::nullopt;
  // The syntax's words after the name are the operands' names ("P X Y").
  LineSyntax syntax;
  split_line(help->syntax, syntax);
  SignatureHelp out{
      .label = std::string(help->syntax),
      .parameters = {},
      .active = slot.operand,
      .documentation = std::string(help->summary) + "\n\nOperandy: " + std::string(help->operands)};
  for (std::size_t i = 1; i < syntax.words.size(); ++i)
    out.parameters.emplace_back(syntax.words[i]);
  if (out.parameters.empty()) return std::nullopt;
  return out;
}

}  // namespace trevalo::lsp
