// UTF-16 columns against UTF-8 bytes: Czech letters (two bytes, one unit),
// a character outside the BMP (four bytes, two units) and broken bytes.
#include "position.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace trevalo::lsp {
namespace {

struct Column {
  std::size_t byte;
  std::size_t unit;
};

TEST(Position, ConvertsColumnsBothWays) {
  // "ž: + 𝄞 č": ž is 2 bytes, 𝄞 (U+1D11E) 4 bytes and 2 units, č 2 bytes.
  const std::string line = "ž: + \U0001D11E č";
  const Column columns[] = {
      {0, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {10, 7}, {11, 8}, {13, 9},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE("byte " + std::to_string(c.byte));
    EXPECT_EQ(utf16_column(line, c.byte), c.unit);
    EXPECT_EQ(byte_column(line, c.unit), c.byte);
  }
}

TEST(Position, ClampsAndKeepsCharactersWhole) {
  const std::string line = "a\U0001F600b";  // 😀 between two letters
  EXPECT_EQ(utf16_column(line, 100), 4U);
  EXPECT_EQ(byte_column(line, 100), line.size());
  // Column 2 lies between the two halves of the surrogate pair.
  EXPECT_EQ(byte_column(line, 2), 1U);
  EXPECT_EQ(byte_column(line, 3), 5U);
  // A byte inside a character counts up to that character's end.
  EXPECT_EQ(utf16_column("čx", 1), 1U);
}

TEST(Position, CountsBrokenBytesOneEach) {
  const std::string line = "\xC5x\xF0\x9F\xFFy";  // a lone lead byte, a cut sequence
  EXPECT_EQ(utf16_column(line, line.size()), 6U);
  EXPECT_EQ(byte_column(line, 2), 2U);
  // Overlong forms and encoded surrogates are broken bytes too, not one character.
  for (const std::string broken : {"\xE0\x80\x80", "\xC0\x80\x80", "\xED\xA0\x80"}) {
    SCOPED_TRACE(broken);
    EXPECT_EQ(utf16_column(broken + "x", 4), 4U);
    EXPECT_EQ(byte_column(broken + "x", 3), 3U);
  }
}

// Many offsets at once, in any order, give what each gives alone: within a
// character, at its edges, past a line's end, on lines split by a lone "\r".
TEST(Position, ConvertsManyOffsetsAsOneAtATime) {
  for (const std::string& text : {std::string("ž: 1: \U0001D11E č:\n\xC5x: 1\n"),
                                  std::string("a\rkůň: x\r\nb: \U0001F600: c"), std::string()}) {
    const LineIndex index(text);
    std::vector<std::size_t> offsets;
    for (std::size_t at = text.size() + 2; at-- > 0;) offsets.push_back(at);
    for (std::size_t at = 0; at < text.size(); at += 3) offsets.push_back(at);
    const std::vector<Position> many = index.positions(text, offsets);
    ASSERT_EQ(many.size(), offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      SCOPED_TRACE("offset " + std::to_string(offsets[i]));
      EXPECT_EQ(many[i], index.position(text, offsets[i]));
    }
  }
}

// The client ends lines at "\n", "\r\n" and a lone "\r"; the library only at
// "\n", so its lines are kept apart.
TEST(Position, SplitsLinesAsTheClientAndAsTheLibrary) {
  const std::string text = "const 1\r\nkůň: copy 1\n\nx\ry\rz\nlast\r";
  const LineIndex index(text);
  const std::vector<std::string> client = {"const 1", "kůň: copy 1", "", "x", "y", "z", "last", ""};
  ASSERT_EQ(index.line_count(), client.size());
  for (std::size_t i = 0; i < client.size(); ++i) EXPECT_EQ(index.line(text, i), client[i]) << i;
  EXPECT_EQ(index.line(text, 99), "");
  const std::vector<std::string> library = {"const 1", "kůň: copy 1", "", "x\ry\rz", "last\r"};
  for (std::size_t i = 0; i < library.size(); ++i) {
    EXPECT_EQ(index.library_line(text, i), library[i]) << i;
  }
  EXPECT_FALSE(index.same_lines());
  EXPECT_EQ(index.library_line_of(text.find('z')), 3U);
  EXPECT_EQ(index.position(text, text.find('z')), (Position{.line = 5, .character = 0}));
  EXPECT_EQ(index.offset(text, {.line = 1, .character = 3}), 9U + 5U);  // after "kůň"
  EXPECT_EQ(index.offset(text, {.line = 9, .character = 0}), text.size());
  EXPECT_EQ(LineIndex("").line_count(), 1U);
  EXPECT_EQ(LineIndex("a\n").line_count(), 2U);
  EXPECT_TRUE(LineIndex("a\r\nb\n").same_lines());
}

}  // namespace
}  // namespace trevalo::lsp
