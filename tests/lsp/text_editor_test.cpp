// Edits gathered in one pass give the text that applying them one by one
// gives: random texts (line feeds, "\r\n", lone "\r", Czech letters, a
// character outside the BMP) and random edits in document order either way
// and in no order.
#include "text_editor.hpp"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace trevalo::lsp {
namespace {

std::string apply_one_by_one(std::string text, Position start, Position end,
                             std::string_view new_text) {
  const LineIndex lines(text);
  const std::size_t from = lines.offset(text, start);
  const std::size_t to = std::max(from, lines.offset(text, end));
  text.replace(from, to - from, new_text);
  return text;
}

std::string random_text(std::mt19937& random, std::size_t length) {
  static const std::vector<std::string> pieces = {"a",  "b", " ",          "\n", "\r\n",
                                                  "\r", "č", "\U0001D11E", "xy"};
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += pieces[random() % pieces.size()];
  return out;
}

TEST(TextEditor, GatheredEditsEqualEditsOneByOne) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    std::string text = random_text(random, random() % 40);
    TextEditor editor(text, LineIndex(text), true);
    const int order = round % 3;  // forward, backward, any
    Position cursor = order == 1 ? Position{20, 5} : Position{0, 0};
    for (int edit = 0; edit < 8; ++edit) {
      const LineIndex lines(text);
      Position start{random() % (lines.line_count() + 1), random() % 6};
      if (order == 0) start = std::max(start, cursor);
      if (order == 1) start = std::min(start, cursor);
      Position end = start;
      if (random() % 2 == 0) end = {start.line + random() % 2, random() % 6};
      if (end < start) end = start;
      if (order == 1 && cursor < end) end = cursor;
      if (end < start) start = end;
      const std::string inserted = random_text(random, random() % 3);
      text = apply_one_by_one(text, start, end, inserted);
      editor.replace(start, end, inserted);
      const LineIndex after(text);
      cursor =
          order == 1 ? start : after.position(text, after.offset(text, start) + inserted.size());
    }
    EXPECT_EQ(editor.take(), text);
  }
}

}  // namespace
}  // namespace trevalo::lsp
