// The instruction model of the machine language: eight kinds of instruction,
// their operands and their canonical text form. One table (kInstructionSpecs)
// lists every instruction name with its operand count and operand type; the
// parser and the text form both read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "trevalo/internal_error.hpp"

namespace trevalo {

enum class BinaryOp : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Rem,
  Or,
  And,
  Xor,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge
};
inline constexpr std::size_t kBinaryOpCount = 14;

enum class Side : std::uint8_t { Left, Right };

// "+", "-", ..., ">=".
[[nodiscard]] std::string_view symbol(BinaryOp op) noexcept;
// "left" or "right".
[[nodiscard]] std::string_view word(Side side) noexcept;
// The operator written exactly as `text`, if any.
[[nodiscard]] std::optional<BinaryOp> binary_op_from_symbol(std::string_view text) noexcept;

// Operands that name results are 0-based instruction indices; `Input::row` is
// a 0-based input row index. The text form prints both as index + 1. Both are
// 32 bits (see operand_index), which keeps an instruction at 16 bytes.
struct Const {
  constexpr explicit Const(std::int64_t value) noexcept
      : low_(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value))),
        high_(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32)) {}

  [[nodiscard]] constexpr std::int64_t value() const noexcept {
    return static_cast<std::int64_t>(std::uint64_t{high_} << 32 | low_);
  }
  friend bool operator==(const Const&, const Const&) = default;

 private:
  // Two halves: a 64-bit member would give every instruction 8-byte
  // alignment, and so 24 bytes in the 32-bit browser build and 32 natively.
  std::uint32_t low_;
  std::uint32_t high_;
};
struct Id {
  friend bool operator==(const Id&, const Id&) = default;
};
struct Input {
  std::uint32_t row;
  friend bool operator==(const Input&, const Input&) = default;
};
struct Copy {
  std::uint32_t source;
  friend bool operator==(const Copy&, const Copy&) = default;
};
struct Operator {
  BinaryOp op;
  std::uint32_t left;
  std::uint32_t right;
  friend bool operator==(const Operator&, const Operator&) = default;
};
struct If {
  std::uint32_t first;
  std::uint32_t second;
  std::uint32_t third;
  friend bool operator==(const If&, const If&) = default;
};
struct Rotate {
  Side side;
  std::uint32_t source;
  friend bool operator==(const Rotate&, const Rotate&) = default;
};
struct Sort {
  std::uint32_t source;
  friend bool operator==(const Sort&, const Sort&) = default;
};

using Instruction = std::variant<Const, Id, Input, Copy, Operator, If, Rotate, Sort>;
// Programs of 10^6 lines are held whole, beside the page's analysis too.
static_assert(sizeof(Instruction) == 16 && alignof(Instruction) == 4);

// The largest operand: a program holds fewer instructions (its list alone
// would take 64 GiB), and a row past it is no row of any input.
inline constexpr std::uint64_t kMaxOperand = std::numeric_limits<std::uint32_t>::max();

// `index` as an operand. An internal error past kMaxOperand: callers bound
// rows themselves, and no program has that many instructions.
[[nodiscard]] inline std::uint32_t operand_index(std::uint64_t index) noexcept {
  if (index > kMaxOperand) [[unlikely]] {
    internal_error("an operand past 32 bits");
  }
  return static_cast<std::uint32_t>(index);
}

// The kinds, in the order of Instruction's alternatives (kind == variant index).
enum class InstructionKind : std::uint8_t { Const, Id, Input, Copy, Operator, If, Rotate, Sort };

[[nodiscard]] constexpr InstructionKind kind_of(const Instruction& instruction) noexcept {
  return static_cast<InstructionKind>(instruction.index());
}

// How the operands of an instruction are written and parsed.
enum class OperandType : std::uint8_t {
  None,          // no operands
  SignedNumber,  // [+-]digits, a signed 64-bit value
  RowNumber,     // [+]digits, the 1-based number of an input row
  Reference,     // the 1-based number of an earlier instruction, or a label
};

// One instruction name of the language. `op` matters for Operator only,
// `side` for Rotate only.
struct InstructionSpec {
  std::string_view name;
  InstructionKind kind;
  std::size_t operand_count;
  OperandType operand_type;
  BinaryOp op = BinaryOp::Add;
  Side side = Side::Left;
};

// Every name of the language, once. The order is fixed: Const, Id, Input and
// Copy; the operators in BinaryOp order; If; Rotate left and right; Sort
// (spec_index relies on it).
inline constexpr std::array<InstructionSpec, 22> kInstructionSpecs{{
    {"const", InstructionKind::Const, 1, OperandType::SignedNumber},
    {"id", InstructionKind::Id, 0, OperandType::None},
    {"input", InstructionKind::Input, 1, OperandType::RowNumber},
    {"copy", InstructionKind::Copy, 1, OperandType::Reference},
    {"+", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Add},
    {"-", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Sub},
    {"*", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Mul},
    {"/", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Div},
    {"%", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Rem},
    {"|", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Or},
    {"&", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::And},
    {"^", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Xor},
    {"=", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Eq},
    {"!=", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Ne},
    {"<", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Lt},
    {">", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Gt},
    {"<=", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Le},
    {">=", InstructionKind::Operator, 2, OperandType::Reference, BinaryOp::Ge},
    {"if", InstructionKind::If, 3, OperandType::Reference},
    {"left", InstructionKind::Rotate, 1, OperandType::Reference, BinaryOp::Add, Side::Left},
    {"right", InstructionKind::Rotate, 1, OperandType::Reference, BinaryOp::Add, Side::Right},
    {"sort", InstructionKind::Sort, 1, OperandType::Reference},
}};

// Position in kInstructionSpecs of the entry that names `instruction`.
[[nodiscard]] constexpr std::size_t spec_index(const Instruction& instruction) noexcept {
  constexpr std::size_t kFirstOperator = 4;
  constexpr std::size_t kIf = kFirstOperator + kBinaryOpCount;
  switch (kind_of(instruction)) {
    case InstructionKind::Operator:
      return kFirstOperator + static_cast<std::size_t>(std::get<Operator>(instruction).op);
    case InstructionKind::If:
      return kIf;
    case InstructionKind::Rotate:
      return kIf + 1 + static_cast<std::size_t>(std::get<Rotate>(instruction).side);
    case InstructionKind::Sort:
      return kIf + 3;
    default:
      return instruction.index();  // Const, Id, Input, Copy
  }
}

// The entry that names `instruction`.
[[nodiscard]] constexpr const InstructionSpec& spec_of(const Instruction& instruction) noexcept {
  return kInstructionSpecs[spec_index(instruction)];
}

// The instruction of a table entry whose operands are references, over its
// resolved operands (0-based instruction lines, the first operand_count of
// `references`); Id for an entry of any other operand type.
[[nodiscard]] constexpr Instruction with_references(
    const InstructionSpec& spec, const std::array<std::uint32_t, 3>& references) noexcept {
  switch (spec.kind) {
    case InstructionKind::Copy:
      return Copy{references[0]};
    case InstructionKind::Operator:
      return Operator{spec.op, references[0], references[1]};
    case InstructionKind::If:
      return If{references[0], references[1], references[2]};
    case InstructionKind::Rotate:
      return Rotate{spec.side, references[0]};
    case InstructionKind::Sort:
      return Sort{references[0]};
    default:
      return Id{};
  }
}

// The entry named exactly `name` (case-sensitive), or nullptr.
[[nodiscard]] const InstructionSpec* find_spec(std::string_view name) noexcept;

// Appends the canonical text form ("const -5", "+ 1 2", "right 3", ...) to `out`.
void append_text(std::string& out, const Instruction& instruction);
[[nodiscard]] std::string to_text(const Instruction& instruction);

}  // namespace trevalo
