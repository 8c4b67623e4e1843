#include "trevalo/instruction.hpp"

#include <charconv>
#include <limits>
#include <system_error>

#include "trevalo/internal_error.hpp"

namespace trevalo {
namespace {

// Instruction and row numbers are read as unsigned 64-bit values and checked
// against the counts before they become indices, so a narrower size_t (32 bits
// in the browser build) loses nothing.
static_assert(std::numeric_limits<std::size_t>::max() <= std::numeric_limits<std::uint64_t>::max(),
              "instruction and row numbers are read as unsigned 64-bit values");

// An instruction of the kind named by `spec`, with zero operands.
constexpr Instruction example_of(const InstructionSpec& spec) noexcept {
  // The switch has no default, so compilers can warn about a kind that is not handled. Only op and
  // side affect which entry is meant; the zero operands are placeholders.
  switch (spec.kind) {
    case InstructionKind::Const:
      return Const{0};
    case InstructionKind::Id:
      return Id{};
    case InstructionKind::Input:
      return Input{0};
    case InstructionKind::Copy:
      return Copy{0};
    case InstructionKind::Operator:
      return Operator{spec.op, 0, 0};
    case InstructionKind::If:
      return If{0, 0, 0};
    case InstructionKind::Rotate:
      return Rotate{spec.side, 0};
    case InstructionKind::Sort:
      return Sort{0};
  }
  return Id{};
}

// spec_index must find every entry of the table at its own position.
constexpr bool table_is_consistent() noexcept {
  // Builds a sample from each entry and maps it back. If entry 4 came back as 5, symbol and word
  // would print a neighbour's name.
  for (std::size_t i = 0; i < kInstructionSpecs.size(); ++i) {
    if (spec_index(example_of(kInstructionSpecs[i])) != i) {
      return false;
    }
  }
  return true;
}
static_assert(table_is_consistent());

template <class Integer>
void append_number(std::string& out, Integer value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 are enough.
  // to_chars writes no terminating zero, hence the append up to its end pointer.
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc{}) {
    internal_error("formatting an instruction shouldn't faiů");
  }
  out.append(buffer, end);
}

// Instruction and row indices are shown 1-based (64 bits: the 32-bit
// browser build too shows row 4294967296).
void append_index(std::string& out, std::uint64_t index) {
  out.push_back(' ');
  append_number(out, index + 1);
}

}  // namespace

// The operands don't affect the name, so a dummy instruction is enough to reach the table entry.
std::string_view symbol(BinaryOp op) noexcept {
  return spec_of(Operator{op, 0, 0}).name;
}

std::string_view word(Side side) noexcept {
  return spec_of(Rotate{side, 0}).name;
}

std::optional<BinaryOp> binary_op_from_symbol(std::string_view text) noexcept {
  const InstructionSpec* spec = find_spec(text);
  // A known name of another kind, such as "copy", is refused too, since its op field would mean
  // nothing.
  if (spec == nullptr || spec->kind != InstructionKind::Operator) {
    return std::nullopt;
  }
  return spec->op;
}

// Returns a pointer into the table itself, not a copy; instruction_help subtracts the table's
// start from it to get an index.
const InstructionSpec* find_spec(std::string_view name) noexcept {
  for (const InstructionSpec& spec : kInstructionSpecs) {
    if (spec.name == name) {
      return &spec;
    }
  }
  return nullptr;
}

void append_text(std::string& out, const Instruction& instruction) {
  out.append(spec_of(instruction).name);
  switch (kind_of(instruction)) {
    case InstructionKind::Const:
      out.push_back(' ');
      append_number(out, std::get<Const>(instruction).value());
      break;
    case InstructionKind::Id:
      break;
    case InstructionKind::Input:
      append_index(out, std::get<Input>(instruction).row);
      break;
    case InstructionKind::Copy:
      append_index(out, std::get<Copy>(instruction).source);
      break;
    case InstructionKind::Operator: {
      const auto& op = std::get<Operator>(instruction);
      append_index(out, op.left);
      append_index(out, op.right);
      break;
    }
    case InstructionKind::If: {
      const auto& branch = std::get<If>(instruction);
      append_index(out, branch.first);
      append_index(out, branch.second);
      append_index(out, branch.third);
      break;
    }
    case InstructionKind::Rotate:
      append_index(out, std::get<Rotate>(instruction).source);
      break;
    case InstructionKind::Sort:
      append_index(out, std::get<Sort>(instruction).source);
      break;
  }
}

std::string to_text(const Instruction& instruction) {
  std::string out;
  append_text(out, instruction);
  return out;
}

}  // namespace trevalo
