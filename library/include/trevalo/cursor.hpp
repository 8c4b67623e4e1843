// What belongs at a cursor in a line being written, for an editor's
// completion: an instruction name, an operand of a known instruction, or
// nothing (inside a comment or a label, after the last operand).
#pragma once

#include <cstddef>
#include <cstdint>

#include "trevalo/analysis.hpp"
#include "trevalo/instruction.hpp"

namespace trevalo {

struct CursorSlot {
  enum class Kind : std::uint8_t { Nothing, Name, Operand };
  Kind kind = Kind::Nothing;
  // The word the cursor is in or just after (empty between words): what a
  // completion replaces. Bytes of the line.
  Span word{};
  // Operand: the instruction's table entry and the 0-based operand.
  const InstructionSpec* spec = nullptr;
  std::size_t operand = 0;
};

// The slot at byte `byte` of `line` (one line's text without its ending).
[[nodiscard]] CursorSlot slot_at(std::string_view line, std::size_t byte) noexcept;

}  // namespace trevalo
