#include "trevalo/cursor.hpp"

#include <algorithm>

#include "trevalo/unicode.hpp"

namespace trevalo {

CursorSlot slot_at(std::string_view line, std::size_t byte) noexcept {
  CursorSlot slot;
  byte = std::min(byte, line.size());
  // A comment runs from "#" to the end of the line.
  const std::size_t hash = line.find('#');
  if (hash != std::string_view::npos && hash < byte) return slot;
  const std::string_view code = line.substr(0, std::min(hash, line.size()));
  // Labels end at every ":"; the instruction part follows the last one.
  const std::size_t colon = code.rfind(':');
  const std::size_t part = colon == std::string_view::npos ? 0 : colon + 1;
  if (byte < part) return slot;

  std::size_t index = 0;  // the word at the cursor, 0 for the name
  std::string_view name;
  slot.word = Span{byte, byte};
  for (std::size_t pos = part;;) {
    const std::string_view word = unicode::next_word(code, pos);
    if (word.empty()) break;
    const std::size_t begin = static_cast<std::size_t>(word.data() - line.data());
    const std::size_t end = begin + word.size();
    if (begin > byte) break;
    if (name.empty()) name = word;
    if (byte <= end) {
      slot.word = Span{begin, end};
      break;
    }
    ++index;
  }
  if (index == 0) {
    slot.kind = CursorSlot::Kind::Name;
    return slot;
  }
  const auto spec = std::ranges::find(kInstructionSpecs, name, &InstructionSpec::name);
  if (spec == kInstructionSpecs.end() || index > spec->operand_count) return slot;
  slot.kind = CursorSlot::Kind::Operand;
  slot.spec = &*spec;
  slot.operand = index - 1;
  return slot;
}

}  // namespace trevalo
