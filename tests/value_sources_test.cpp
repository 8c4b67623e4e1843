// The input cells a value was computed from: through operands on the same
// core, through the cores left and right took values from (also after a sort
// changed the core order), and the sentence a failed test shows.
#include "trevalo/value_sources.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trevalo/parse.hpp"

namespace trevalo {
namespace {

std::vector<InputCell> sources(const std::string& program, const std::string& input,
                               std::size_t core) {
  auto rows = parse_input(input, std::nullopt);
  EXPECT_TRUE(rows.has_value());
  auto parsed = parse(program, rows->rows.size());
  EXPECT_TRUE(parsed.has_value()) << program;
  const auto cells = last_value_sources(*parsed, *rows, core);
  EXPECT_TRUE(cells.has_value()) << program;
  return cells.value_or(std::vector<InputCell>{});
}

TEST(ValueSources, FollowOperandsAndMoves) {
  struct Case {
    std::string program;
    std::string input;
    std::size_t core;
    std::vector<InputCell> expected;
  };
  const Case cases[] = {
      {"x: input 1\n", "3 1 4 1\n", 2, {{0, 2}}},
      {"x: input 1\ny: input 2\n+ x y\n", "1 2\n3 4\n", 1, {{0, 1}, {1, 1}}},
      // left moves values to the next core: core 0 takes the last core's.
      {"x: input 1\nleft x\n", "1 2 3 4\n", 0, {{0, 3}}},
      {"x: input 1\na: left x\n+ x a\n", "1 2 3 4\n", 2, {{0, 1}, {0, 2}}},
      {"x: input 1\nright x\n", "1 2 3 4\n", 3, {{0, 0}}},
      // After sorting by descending id the order is 3 2 1 0: core 2's left
      // neighbour in that order is core 3.
      {"x: input 1\ni: id\nnula: const 0\nn: - nula i\ns: sort n\nleft x\n",
       "1 2 3 4\n",
       2,
       {{0, 3}}},
      {"const 5\n", "1 2\n", 1, {}},
      {"x: input 1\ny: input 2\nc: const 7\nif x y c\n", "1 0\n5 6\n", 0, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sources(c.program, c.input, c.core), c.expected) << c.program;
  }
}

TEST(ValueSources, OnlySmallRuns) {
  std::string row;
  for (int core = 0; core < 65; ++core) row += "1 ";
  auto wide = parse_input(row + "\n", std::nullopt);
  ASSERT_TRUE(wide.has_value());
  auto program = parse("x: input 1\n", 1);
  ASSERT_TRUE(program.has_value());
  EXPECT_FALSE(last_value_sources(*program, *wide, 0).has_value());
  auto small = parse_input("1 2\n", std::nullopt);
  EXPECT_FALSE(last_value_sources(*program, *small, 2).has_value());
}

TEST(ValueSources, Sentence) {
  EXPECT_EQ(sources_text(3, {}), "hodnota jádra 3 nezávisí na vstupu");
  EXPECT_EQ(sources_text(0, {{0, 0}}), "hodnota jádra 0 vznikla ze vstupu 1 (jádro 0)");
  EXPECT_EQ(sources_text(2, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 6}, {0, 7}, {1, 2}}),
            "hodnota jádra 2 vznikla ze vstupu 1 (jádra 0–3, 6, 7); vstupu 2 (jádro 2)");
}

}  // namespace
}  // namespace trevalo
