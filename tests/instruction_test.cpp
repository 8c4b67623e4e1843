#include "trevalo/instruction.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "trevalo/parse.hpp"

namespace trevalo {
// GoogleTest finds PrintTo by argument-dependent lookup, so it stands in trevalo and not in the
// unnamed namespace below. Failures then show the program text of an instruction.
void PrintTo(const Instruction& instruction, std::ostream* os) {
  *os << to_text(instruction);
}
}  // namespace trevalo

namespace {

using namespace trevalo;

constexpr std::size_t kMaxSize = std::numeric_limits<std::size_t>::max();
constexpr std::uint32_t kMaxIndex = std::numeric_limits<std::uint32_t>::max();

TEST(InstructionText, WritesTheCanonicalForm) {
  const struct {
    Instruction instruction;
    std::string_view text;
  } cases[] = {
      {Const{std::numeric_limits<std::int64_t>::min()}, "const -9223372036854775808"},
      {Const{std::numeric_limits<std::int64_t>::max()}, "const 9223372036854775807"},
      {Const{0}, "const 0"},
      {Input{0}, "input 1"},
      {Copy{0}, "copy 1"},
      {Operator{BinaryOp::Ne, 0, 2}, "!= 1 3"},
      {Operator{BinaryOp::Add, 1, 1}, "+ 2 2"},
      {Rotate{Side::Right, 4}, "right 5"},
      {Rotate{Side::Left, 0}, "left 1"},
      {If{0, 1, 2}, "if 1 2 3"},
      {Id{}, "id"},
      {Sort{kMaxIndex}, "sort 4294967296"},
      {Input{kMaxIndex}, "input 4294967296"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_text(c.instruction), c.text);
  }
}

TEST(InstructionText, AppendsToExistingText) {
  std::string out = "x: ";
  append_text(out, Operator{BinaryOp::Ge, 9, 99});
  EXPECT_EQ(out, "x: >= 10 100");
}

// Operands are 32-bit. Rows past them are the parser's errors; an
// instruction past them is a program too large to hold, and stops.
TEST(OperandIndex, NarrowsUpTo32BitsAndStopsPastThem) {
  EXPECT_EQ(operand_index(0), 0u);
  EXPECT_EQ(operand_index(kMaxIndex), kMaxIndex);
  EXPECT_EXIT((void)operand_index(std::uint64_t{kMaxIndex} + 1), testing::ExitedWithCode(101),
              "an operand past 32 bits");
  const LabelTable no_labels;
  const LabelTable far_label{{"far", {std::size_t{kMaxIndex} + 1}}};
  const auto largest = parse_inst("copy 4294967296", no_labels, kMaxSize, 1);
  ASSERT_TRUE(largest.has_value());
  EXPECT_EQ(*largest, std::optional<Instruction>(Copy{kMaxIndex}));
  EXPECT_EXIT((void)parse_inst("copy 4294967297", no_labels, kMaxSize, 1),
              testing::ExitedWithCode(101), "an operand past 32 bits");
  EXPECT_EXIT((void)parse_inst("copy far", far_label, kMaxSize, 1), testing::ExitedWithCode(101),
              "an operand past 32 bits");
}

TEST(BinaryOpSymbols, EveryMemberHasItsSymbol) {
  const struct {
    BinaryOp op;
    std::string_view symbol;
  } cases[] = {
      {BinaryOp::Add, "+"}, {BinaryOp::Sub, "-"}, {BinaryOp::Mul, "*"}, {BinaryOp::Div, "/"},
      {BinaryOp::Rem, "%"}, {BinaryOp::Or, "|"},  {BinaryOp::And, "&"}, {BinaryOp::Xor, "^"},
      {BinaryOp::Eq, "="},  {BinaryOp::Ne, "!="}, {BinaryOp::Lt, "<"},  {BinaryOp::Gt, ">"},
      {BinaryOp::Le, "<="}, {BinaryOp::Ge, ">="},
  };
  // When kBinaryOpCount changes, this stops the build until the table has the same number of rows.
  static_assert(std::size(cases) == kBinaryOpCount);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(symbol(c.op), c.symbol);
    EXPECT_EQ(binary_op_from_symbol(c.symbol), c.op);
  }
}

// The whole text has to match: "<=>" begins with a symbol and "+ " contains one, yet neither is an
// operator.
TEST(BinaryOpSymbols, OtherTextsAreNoOperators) {
  for (const std::string_view text :
       {"", "!", "==", "=>", "<>", "+=", "**", "add", "left", "if", " +", "+ ", "<=>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(binary_op_from_symbol(text), std::nullopt);
  }
}

TEST(SideWords, EachSideHasItsWord) {
  EXPECT_EQ(word(Side::Left), "left");
  EXPECT_EQ(word(Side::Right), "right");
}

// Every entry of the instruction table renders under its own name with as
// many operands as the table says.
TEST(InstructionSpecs, TextFormMatchesTheTable) {
  for (const InstructionSpec& spec : kInstructionSpecs) {
    SCOPED_TRACE(spec.name);
    // The address is compared, so two entries with the same name would fail here: the lookup can
    // return only one of them.
    EXPECT_EQ(find_spec(spec.name), &spec);
    // Id has no operands, so this start value already serves its case below, which just breaks.
    Instruction instruction = Id{};
    switch (spec.kind) {
      case InstructionKind::Const:
        instruction = Const{-3};
        break;
      case InstructionKind::Id:
        break;
      case InstructionKind::Input:
        instruction = Input{2};
        break;
      case InstructionKind::Copy:
        instruction = Copy{2};
        break;
      case InstructionKind::Operator:
        instruction = Operator{spec.op, 2, 2};
        break;
      case InstructionKind::If:
        instruction = If{2, 2, 2};
        break;
      case InstructionKind::Rotate:
        instruction = Rotate{spec.side, 2};
        break;
      case InstructionKind::Sort:
        instruction = Sort{2};
        break;
    }
    EXPECT_EQ(kind_of(instruction), spec.kind);
    std::string expected(spec.name);
    for (std::size_t i = 0; i < spec.operand_count; ++i) {
      // The operands above are chosen to fit this: a signed number is -3 and an index is 2,
      // written as 3. For `if` with three operands the expected text is "if 3 3 3".
      expected += spec.operand_type == OperandType::SignedNumber ? " -3" : " 3";
    }
    EXPECT_EQ(to_text(instruction), expected);
  }
}

// The text form is program text: parsed where every reference and row
// exists, it gives back the same instruction.
TEST(InstructionText, RoundTripsThroughTheParser) {
  std::mt19937_64 random(20240611);
  const std::int64_t values[] = {std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::min() + 1,
                                 -1,
                                 0,
                                 1,
                                 std::numeric_limits<std::int64_t>::max()};
  const std::uint32_t indices[] = {0, 1, 9, 10, kMaxIndex / 2, kMaxIndex};
  auto value = [&] {
    return random() % 2 == 0 ? values[random() % std::size(values)]
                             : static_cast<std::int64_t>(random());
  };
  auto index = [&]() -> std::uint32_t {
    return random() % 2 == 0 ? indices[random() % std::size(indices)]
                             : static_cast<std::uint32_t>(random());  // the low half
  };

  const LabelTable no_labels;
  for (int round = 0; round < 20000; ++round) {
    const InstructionSpec& spec = kInstructionSpecs[random() % kInstructionSpecs.size()];
    Instruction instruction = Id{};
    switch (spec.kind) {
      case InstructionKind::Const:
        instruction = Const{value()};
        break;
      case InstructionKind::Id:
        break;
      case InstructionKind::Input:
        instruction = Input{index()};
        break;
      case InstructionKind::Copy:
        instruction = Copy{index()};
        break;
      case InstructionKind::Operator:
        instruction = Operator{spec.op, index(), index()};
        break;
      case InstructionKind::If:
        instruction = If{index(), index(), index()};
        break;
      case InstructionKind::Rotate:
        instruction = Rotate{spec.side, index()};
        break;
      case InstructionKind::Sort:
        instruction = Sort{index()};
        break;
    }
    const std::string text = to_text(instruction);
    SCOPED_TRACE(text);
    const auto parsed = parse_inst(text, no_labels, kMaxSize, kMaxSize);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    ASSERT_EQ(*parsed, std::optional<Instruction>(instruction));
  }
}

}  // namespace
