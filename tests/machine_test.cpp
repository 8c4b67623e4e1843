#include "trevalo/machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace trevalo {
namespace {

using Values = std::vector<std::int64_t>;
using Order = std::vector<std::size_t>;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

Values values_of(const Vector& v) {
  Values values;
  for (const std::int64_t value : v) values.push_back(value);
  return values;
}

Machine run(std::size_t cores, std::vector<Values> rows, const std::vector<Instruction>& program) {
  Machine machine(cores, std::move(rows));
  for (const Instruction& instruction : program) machine.exec(instruction);
  return machine;
}

Order order_of(const Machine& machine) {
  return {machine.order().begin(), machine.order().end()};
}

// Each case runs a program and checks every result and the final core order.
TEST(Machine, Programs) {
  struct Case {
    const char* name;
    std::size_t cores;
    std::vector<Values> rows;
    std::vector<Instruction> program;
    std::vector<Values> results;
    Order order;
  };
  const Case cases[] = {
      {"left and right along the initial order",
       3,
       {{10, 20, 30}},
       {Input{0}, Rotate{Side::Left, 0}, Rotate{Side::Right, 0}},
       {{10, 20, 30}, {30, 10, 20}, {20, 30, 10}},
       {0, 1, 2}},
      {"left and right after a sort",
       4,
       {{30, 10, 20, 10}, {1, 2, 3, 4}},
       {Input{0}, Sort{0}, Input{1}, Rotate{Side::Left, 2}, Rotate{Side::Right, 2}},
       {{30, 10, 20, 10}, {30, 10, 20, 10}, {1, 2, 3, 4}, {3, 1, 4, 2}, {2, 4, 1, 3}},
       {1, 3, 2, 0}},
      {"equal keys keep their earlier order",
       4,
       {{5, 1, 5, 1}},
       {Input{0}, Sort{0}},
       {{5, 1, 5, 1}, {5, 1, 5, 1}},
       {1, 3, 0, 2}},
      {"a second sort builds on the first",
       4,
       {{2, 1, 2, 1}, {0, 0, 1, 1}},
       {Input{0}, Sort{0}, Input{1}, Sort{2}},
       {{2, 1, 2, 1}, {2, 1, 2, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}},
       {1, 0, 3, 2}},
      {"signed keys, sort back to ascending",
       5,
       {{3, kMin, -1, kMax, 0}},
       {Input{0}, Sort{0}, Id{}, Rotate{Side::Left, 2}, Sort{2}, Rotate{Side::Left, 0}},
       {{3, kMin, -1, kMax, 0},
        {3, kMin, -1, kMax, 0},
        {0, 1, 2, 3, 4},
        {4, 3, 1, 0, 2},
        {0, 1, 2, 3, 4},
        {0, 3, kMin, -1, kMax}},
       {0, 1, 2, 3, 4}},
      {"a uniform key leaves the order alone",
       3,
       {{3, 2, 1}},
       {Input{0}, Sort{0}, Const{7}, Sort{2}, Id{}, Rotate{Side::Left, 4}},
       {{3, 2, 1}, {3, 2, 1}, {7, 7, 7}, {7, 7, 7}, {0, 1, 2}, {1, 2, 0}},
       {2, 1, 0}},
      {"id rotated left",
       5,
       {},
       {Id{}, Rotate{Side::Left, 0}},
       {{0, 1, 2, 3, 4}, {4, 0, 1, 2, 3}},
       {0, 1, 2, 3, 4}},
      {"operators, if and copy",
       3,
       {{1, 2, 3}},
       {Input{0}, Const{10}, Operator{BinaryOp::Sub, 1, 0}, Operator{BinaryOp::Sub, 0, 1},
        Operator{BinaryOp::Lt, 0, 1}, If{0, 2, 3}, Copy{5}},
       {{1, 2, 3}, {10, 10, 10}, {9, 8, 7}, {-9, -8, -7}, {1, 1, 1}, {9, 8, 7}, {9, 8, 7}},
       {0, 1, 2}},
      {"constants at the extremes",
       2,
       {},
       {Const{kMin}, Const{kMax}},
       {{kMin, kMin}, {kMax, kMax}},
       {0, 1}},
      {"one core",
       1,
       {{-4}},
       {Input{0}, Rotate{Side::Left, 0}, Rotate{Side::Right, 0}, Sort{0}, Id{}},
       {{-4}, {-4}, {-4}, {-4}, {0}},
       {0}},
      {"no cores",
       0,
       {{}},
       {Id{}, Rotate{Side::Left, 0}, Rotate{Side::Right, 0}, Sort{0}, Input{0}, Const{3},
        Operator{BinaryOp::Add, 0, 5}, If{5, 0, 5}},
       {{}, {}, {}, {}, {}, {}, {}, {}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Machine machine = run(c.cores, c.rows, c.program);
    EXPECT_EQ(machine.cores(), c.cores);
    ASSERT_EQ(machine.results().size(), c.results.size());
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "result " << i + 1);
      EXPECT_EQ(values_of(machine.results()[i]), c.results[i]);
    }
    EXPECT_EQ(order_of(machine), c.order);
    EXPECT_EQ(machine.output(), machine.results().back());
  }
}

// Many cores: the order must match a plain stable sort of the previous order,
// for keys with many ties and for keys spread over the whole signed range.
TEST(Machine, SortOfManyCoresIsStable) {
  constexpr std::size_t kCores = 50'000;
  std::mt19937_64 random(7);
  std::vector<Values> rows(3, Values(kCores));
  for (std::size_t i = 0; i < kCores; ++i) {
    const std::uint64_t bits = random();
    rows[0][i] = static_cast<std::int64_t>(bits % 5) - 2;
    rows[1][i] = static_cast<std::int64_t>(bits);
    rows[2][i] = static_cast<std::int64_t>(bits >> 40) << 20;
  }
  Machine machine(kCores, rows);
  Order expected(kCores);
  std::iota(expected.begin(), expected.end(), std::size_t{0});
  for (std::size_t row = 0; row < rows.size(); ++row) {
    SCOPED_TRACE(row);
    machine.exec(Input{row});
    machine.exec(Sort{2 * row});
    std::ranges::stable_sort(expected, {}, [&](std::size_t core) { return rows[row][core]; });
    EXPECT_EQ(order_of(machine), expected);
  }
  // Sorting by the core indices brings back the initial order.
  machine.exec(Id{});
  machine.exec(Sort{6});
  std::iota(expected.begin(), expected.end(), std::size_t{0});
  EXPECT_EQ(order_of(machine), expected);
}

TEST(Machine, CopiesShareInsteadOfCopying) {
  Values row{4, 5, 6};
  const std::int64_t* row_buffer = row.data();
  std::vector<Values> rows;
  rows.push_back(std::move(row));
  const Machine machine = run(3, std::move(rows),
                              {Id{}, Id{}, Input{0}, Copy{2}, Sort{3}, Const{9}, Copy{5},
                               Rotate{Side::Left, 5}, Rotate{Side::Right, 6}});
  const auto results = machine.results();
  EXPECT_EQ(machine.inputs()[0].stored_values().data(), row_buffer);
  EXPECT_TRUE(results[0].shares_storage_with(results[1]));
  EXPECT_TRUE(results[2].shares_storage_with(machine.inputs()[0]));
  EXPECT_TRUE(results[3].shares_storage_with(results[2]));
  EXPECT_TRUE(results[4].shares_storage_with(results[2]));
  for (std::size_t i = 5; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(results[i].is_uniform());
    EXPECT_EQ(results[i], Vector::uniform(9, 3));
  }
  // An operator on two uniforms stays uniform; "if" never does.
  Machine other(2, {});
  other.exec(Const{2});
  other.exec(Const{3});
  other.exec(Operator{BinaryOp::Add, 0, 1});
  other.exec(If{0, 1, 2});
  EXPECT_TRUE(other.results()[2].is_uniform());
  EXPECT_EQ(other.results()[2], Vector::uniform(5, 2));
  EXPECT_FALSE(other.results()[3].is_uniform());
  EXPECT_TRUE(other.output().shares_storage_with(other.results()[3]));
}

TEST(MachineDeathTest, BrokenPreconditionsAreInternalErrors) {
  EXPECT_EXIT(Machine(3, {{1, 2}}), testing::ExitedWithCode(101),
              "trevalo: internal error: input row of 2 values for 3 cores");
  EXPECT_EXIT(Machine(2, {}).output(), testing::ExitedWithCode(101),
              "trevalo: internal error: output of a machine that has run nothing");
  struct Case {
    const char* name;
    Instruction instruction;
    const char* message;
  };
  const Case cases[] = {
      {"input row", Input{1}, "operand names input row 1 of 1"},
      {"copy", Copy{1}, "operand names result 1 of 1"},
      {"operator right", Operator{BinaryOp::Add, 0, 1}, "operand names result 1 of 1"},
      {"if third", If{0, 0, 7}, "operand names result 7 of 1"},
      {"rotate", Rotate{Side::Right, 1}, "operand names result 1 of 1"},
      {"sort", Sort{1}, "operand names result 1 of 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine(2, {{1, 2}});
    machine.exec(Const{1});
    EXPECT_EXIT(machine.exec(c.instruction), testing::ExitedWithCode(101), c.message);
  }
}

}  // namespace
}  // namespace trevalo
