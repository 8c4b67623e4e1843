#include "trevalo/lifetime.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace trevalo {
namespace {

using Kind = Release::Kind;
using Releases = std::vector<Release>;

// Each case lists, for every step, what goes just before it, and the largest
// number of result arrays alive at once.
TEST(Lifetimes, WhatGoesBeforeEachStep) {
  struct Case {
    const char* name;
    std::size_t rows;
    std::vector<Instruction> program;
    std::vector<Releases> before;
    std::size_t peak_arrays;
  };
  const Case cases[] = {
      {"a chain: each step reads the one before",
       0,
       {Id{}, Rotate{Side::Left, 0}, Operator{BinaryOp::Add, 1, 1}, Rotate{Side::Right, 2}},
       {{}, {{Kind::Id, 0}}, {{Kind::Result, 0}}, {{Kind::Result, 1}}},
       2},
      {"rows nobody reads go first, a row read twice after its last input",
       3,
       {Input{1}, Const{4}, Operator{BinaryOp::Mul, 0, 1}, Input{1}, Operator{BinaryOp::Add, 2, 3}},
       {{{Kind::Row, 0}, {Kind::Row, 2}},
        {},
        {},
        {{Kind::Result, 0}, {Kind::Result, 1}},
        {{Kind::Row, 1}}},
       2},
      {"the last reads the first; copies of copies; id twice",
       0,
       {Id{}, Copy{0}, Copy{1}, Const{2}, Operator{BinaryOp::Add, 2, 3}, Id{},
        Operator{BinaryOp::Sub, 5, 0}},
       {{},
        {},
        {},
        {{Kind::Result, 1}},
        {},
        {{Kind::Result, 2}, {Kind::Result, 3}, {Kind::Result, 4}},
        {{Kind::Id, 0}}},
       2},
      {"a sort key read long after the sort",
       1,
       {Input{0}, Sort{0}, Id{}, Rotate{Side::Left, 2}, Sort{3}, Operator{BinaryOp::Add, 1, 4}},
       {{},
        {{Kind::Row, 0}},
        {{Kind::Result, 0}},
        {{Kind::Id, 0}},
        {{Kind::Result, 2}},
        {{Kind::Result, 3}}},
       2},
      {"constants have no arrays, if always has one",
       0,
       {Const{1}, Const{2}, Operator{BinaryOp::Add, 0, 1}, Rotate{Side::Left, 2}, Sort{3},
        If{0, 1, 2}},
       {{}, {}, {}, {}, {}, {{Kind::Result, 3}, {Kind::Result, 4}}},
       1},
      {"the last result stays even when nothing reads it", 2, {Input{0}}, {{{Kind::Row, 1}}}, 0},
      // An operator's result takes the array of an operand that it reads last
      // and that nothing else holds (not at the last step).
      {"sums, each over the one before",
       0,
       {Id{}, Const{1}, Operator{BinaryOp::Add, 0, 1}, Operator{BinaryOp::Add, 2, 1},
        Operator{BinaryOp::Mul, 1, 3}, Const{0}},
       {{},
        {{Kind::Id, 0}},
        {},
        {{Kind::Result, 0}},
        {{Kind::Result, 2}},
        {{Kind::Result, 1}, {Kind::Result, 3}, {Kind::Result, 4}}},
       1},
      {"no overwrite of an array a copy still holds, then of the copy alone",
       0,
       {Id{}, Copy{0}, Const{1}, Operator{BinaryOp::Add, 0, 2}, Operator{BinaryOp::Sub, 1, 3},
        Operator{BinaryOp::Add, 4, 2}},
       {{}, {{Kind::Id, 0}}, {}, {}, {{Kind::Result, 0}}, {{Kind::Result, 1}, {Kind::Result, 3}}},
       2},
      {"all operands of an if go together, with the unread if",
       0,
       {Id{}, Rotate{Side::Left, 0}, Rotate{Side::Right, 0}, If{0, 1, 2}, Const{0}},
       {{},
        {{Kind::Id, 0}},
        {},
        {},
        {{Kind::Result, 0}, {Kind::Result, 1}, {Kind::Result, 2}, {Kind::Result, 3}}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lifetimes lifetimes = Lifetimes::of(c.program, c.rows);
    ASSERT_EQ(lifetimes.steps(), c.program.size());
    for (std::size_t k = 0; k < c.program.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(lifetimes.before(k, c.program), c.before[k]);
    }
    EXPECT_EQ(lifetimes.peak_arrays(c.program), c.peak_arrays);
  }
}

TEST(LifetimesDeathTest, OperandsTheParserRejectsAreInternalErrors) {
  EXPECT_EXIT((void)Lifetimes::of(std::vector<Instruction>{Const{1}, Copy{1}}, 0),
              testing::ExitedWithCode(101),
              "trevalo: internal error: instruction 1 reads result 1");
  EXPECT_EXIT((void)Lifetimes::of(std::vector<Instruction>{Input{2}}, 2),
              testing::ExitedWithCode(101), "instruction 0 reads input row 2 of 2");
  const Lifetimes lifetimes = Lifetimes::of(std::vector<Instruction>{Const{1}}, 0);
  EXPECT_EXIT((void)lifetimes.before(1, std::vector<Instruction>{Const{1}}),
              testing::ExitedWithCode(101), "releases before step 1 of 1");
  EXPECT_EXIT((void)lifetimes.after(1, Const{1}), testing::ExitedWithCode(101),
              "releases after step 1 of 1");
  EXPECT_EXIT((void)lifetimes.peak_arrays({}), testing::ExitedWithCode(101),
              "peak arrays of a program of 0 instructions, lifetimes of 1");
}

}  // namespace
}  // namespace trevalo
