// The Czech help for the instruction names, as the guide's instruction table
// has it, for editors and the playground.
#pragma once

#include <array>
#include <string_view>

#include "trevalo/instruction.hpp"

namespace trevalo {

// Czech help for one instruction name, as the guide's instruction table has it.
struct InstructionHelp {
  std::string_view name;      // as in kInstructionSpecs
  std::string_view syntax;    // "+ X Y"
  std::string_view operands;  // "dva odkazy"
  std::string_view summary;   // "součet"
};
// One entry per kInstructionSpecs entry, in the same order.
extern const std::array<InstructionHelp, kInstructionSpecs.size()> kInstructionHelp;

// The help for `name` (exact, case-sensitive), or nullptr.
[[nodiscard]] const InstructionHelp* instruction_help(std::string_view name) noexcept;

}  // namespace trevalo
