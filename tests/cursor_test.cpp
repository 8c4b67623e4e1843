#include "trevalo/cursor.hpp"

#include <gtest/gtest.h>

#include <string>

namespace trevalo {
namespace {

// "|" in `marked` is the cursor; the expected word is given as text.
TEST(CursorTest, SlotAt) {
  using Kind = CursorSlot::Kind;
  const struct {
    std::string_view marked;
    Kind kind;
    std::string_view word;
    std::string_view name;  // Operand: the instruction
    std::size_t operand;
  } cases[] = {
      {"|", Kind::Name, "", "", 0},
      {"co|", Kind::Name, "co", "", 0},
      {"y: <|", Kind::Name, "<", "", 0},
      {"y:|", Kind::Name, "", "", 0},
      {"y|:", Kind::Nothing, "", "", 0},  // a label
      {"+ |", Kind::Operand, "", "+", 0},
      {"+ a |", Kind::Operand, "", "+", 1},
      {"+ a bb|", Kind::Operand, "bb", "+", 1},
      {"+ a b |", Kind::Nothing, "", "", 0},  // the operands are complete
      {"id |", Kind::Nothing, "", "", 0},
      {"if a| b c", Kind::Operand, "a", "if", 0},
      {"input\u00A0|", Kind::Operand, "", "input", 0},  // white space beyond ASCII
      {"foo |", Kind::Nothing, "", "", 0},              // an unknown instruction
      {"# + |", Kind::Nothing, "", "", 0},              // a comment
      {"copy | # x", Kind::Operand, "", "copy", 0},
      {"copy x #|", Kind::Nothing, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marked);
    const std::size_t cursor = c.marked.find('|');
    const std::string line =
        std::string(c.marked.substr(0, cursor)) + std::string(c.marked.substr(cursor + 1));
    const CursorSlot slot = slot_at(line, cursor);
    EXPECT_EQ(slot.kind, c.kind);
    if (c.kind == Kind::Nothing) continue;
    EXPECT_EQ(line.substr(slot.word.begin, slot.word.end - slot.word.begin), c.word);
    if (c.kind == Kind::Operand) {
      ASSERT_NE(slot.spec, nullptr);
      EXPECT_EQ(slot.spec->name, c.name);
      EXPECT_EQ(slot.operand, c.operand);
    }
  }
}

}  // namespace
}  // namespace trevalo
