// The instruction model of the machine language: eight kinds of instruction,
// their operands and their canonical text form. One table (kInstructionSpecs)
// lists every instruction name with its operand count and operand type; the
// parser and the text form both read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace trevalo {

enum class BinaryOp : std::uint8_t { Add, Sub, Mul, Div, Rem, Or, And, Xor, Eq, Ne, Lt, Gt, Le, Ge };
inline constexpr std::size_t kBinaryOpCount = 14;

enum class Side : std::uint8_t { Left, Right };

// "+", "-", ..., ">=".
[[nodiscard]] std::string_view symbol(BinaryOp op) noexcept;
// "left" or "right".
[[nodiscard]] std::string_view word(Side side) noexcept;
// The operator written exactly as `text`, if any.
[[nodiscard]] std::optional<BinaryOp> binary_op_from_symbol(std::string_view text) noexcept;

// Operands that name results are 0-based instruction indices; `Input::row` is
// a 0-based input row index. The text form prints both as index + 1.
struct Const {
  std::int64_t value;
  friend bool operator==(const Const&, const Const&) = default;
};
struct Id {
  friend bool operator==(const Id&, const Id&) = default;
};
struct Input {
  std::size_t row;
  friend bool operator==(const Input&, const Input&) = default;
};
struct Copy {
  std::size_t source;
  friend bool operator==(const Copy&, const Copy&) = default;
};
struct Operator {
  BinaryOp op;
  std::size_t left;
  std::size_t right;
  friend bool operator==(const Operator&, const Operator&) = default;
};
struct If {
  std::size_t first;
  std::size_t second;
  std::size_t third;
  friend bool operator==(const If&, const If&) = default;
};
struct Rotate {
  Side side;
  std::size_t source;
  friend bool operator==(const Rotate&, const Rotate&) = default;
};
struct Sort {
  std::size_t source;
  friend bool operator==(const Sort&, const Sort&) = default;
};

using Instruction = std::variant<Const, Id, Input, Copy, Operator, If, Rotate, Sort>;

// Appends the canonical text form ("const -5", "+ 1 2", "right 3", ...) to `out`.
void append_text(std::string& out, const Instruction& instruction);
[[nodiscard]] std::string to_text(const Instruction& instruction);

}  // namespace trevalo
