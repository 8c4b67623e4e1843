#include "trevalo/machine.hpp"

#include <gtest/gtest.h>

#include "trevalo/lifetime.hpp"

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

// Both ends of the signed range serve as sort keys and constants. Compared as plain unsigned bits,
// kMin would come after kMax, so a sort has to treat the sign specially.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Reads through the iterators, so a uniform vector and a stored one with equal values give the
// same list. Tests that care about the representation have to check it separately.
Values values_of(const Vector& v) {
  Values values;
  for (const std::int64_t value : v) values.push_back(value);
  return values;
}

// Takes the rows by value and moves them on, so a caller that moves its rows in hands over the
// buffers themselves. CopiesShareInsteadOfCopying relies on that when it compares buffer
// addresses.
Machine run(std::size_t cores, std::vector<Values> rows, const std::vector<Instruction>& program) {
  Machine machine(cores, std::move(rows));
  for (const Instruction& instruction : program) machine.exec(instruction);
  return machine;
}

// Copies the order out as a vector in which element p is the core at position p, not the position
// of core p.
Order order_of(const Machine& machine) {
  return {machine.order().begin(), machine.order().end()};
}

TEST(Rotation, SourcePositions) {
  const struct {
    Side side;
    std::size_t position, n, source;
  } cases[] = {
      {Side::Left, 0, 1, 0},  {Side::Right, 0, 1, 0}, {Side::Left, 0, 5, 4}, {Side::Left, 3, 5, 2},
      {Side::Right, 4, 5, 0}, {Side::Right, 1, 5, 2}, {Side::Left, 1, 2, 0}, {Side::Right, 1, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.side == Side::Left ? "left " : "right ") << c.position << " of " << c.n);
    EXPECT_EQ(rotation_source(c.side, c.position, c.n), c.source);
  }
}

// The machine rotates by that rule, along the initial order and along a
// sorted one, at every length (the ends of the order wrap around).
TEST(Rotation, MachineFollowsTheRule) {
  std::mt19937_64 random(7);
  for (const std::size_t n : {1U, 2U, 3U, 4U, 7U, 64U}) {
    Values keys(n);
    for (std::int64_t& key : keys) key = static_cast<std::int64_t>(random() % 5);
    for (const bool sorted : {false, true}) {
      for (const Side side : {Side::Left, Side::Right}) {
        SCOPED_TRACE(testing::Message() << n << (sorted ? " sorted " : " ")
                                        << (side == Side::Left ? "left" : "right"));
        std::vector<Instruction> program = {Input{0}};
        if (sorted) program.push_back(Sort{0});
        program.push_back(Rotate{side, 0});
        const Machine machine = run(n, {keys}, program);
        const Values rotated = values_of(machine.results().back());
        const Order order = order_of(machine);
        for (std::size_t position = 0; position < n; ++position) {
          EXPECT_EQ(rotated[order[position]], keys[order[rotation_source(side, position, n)]]);
        }
      }
    }
  }
}

// Each case runs a program and checks every result and the final core order.
TEST(Machine, Programs) {
  // The program holds two kinds of index: Input names a row, while the operands of the other
  // instructions name earlier results. There is one expected result per instruction, including
  // Sort, whose result equals its key operand.
  struct Case {
    const char* name;
    std::size_t cores;
    std::vector<Values> rows;
    std::vector<Instruction> program;
    std::vector<Values> results;
    Order order;
  };
  // Rotate moves values along the current order, not along core numbers. In the second case the
  // keys 30 10 20 10 give the order 1 3 2 0. Rotating 1 2 3 4 left then hands each core the value
  // of the core before it in that order: core 3 gets 2 from core 1, and core 1, the first, wraps
  // around to core 0 and gets 1. The result is 3 1 4 2.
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
    // The cases are const, so the rows are copied here and the machine owns its own set.
    const Machine machine = run(c.cores, c.rows, c.program);
    EXPECT_EQ(machine.cores(), c.cores);
    // This must be fatal, because the loop below indexes the machine's results by the expected
    // count.
    ASSERT_EQ(machine.results().size(), c.results.size());
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "result " << i + 1);
      EXPECT_EQ(values_of(machine.results()[i]), c.results[i]);
    }
    EXPECT_EQ(order_of(machine), c.order);
    // Calling back() is valid because each program in the table has at least one instruction, even
    // the one for no cores.
    EXPECT_EQ(machine.output(), machine.results().back());
  }
}

// The order must match a plain stable sort of the previous order, for keys
// with many ties and for keys spread over the whole signed range, on few
// cores and on many (two ways of sorting).
TEST(Machine, SortIsStableOnFewAndManyCores) {
  for (const std::size_t cores : {1UZ, 2UZ, 3UZ, 257UZ, 1000UZ, 4095UZ, 4096UZ, 50'000UZ}) {
    SCOPED_TRACE(cores);
    std::mt19937_64 random(7);
    std::vector<Values> rows(4, Values(cores));
    for (std::size_t i = 0; i < cores; ++i) {
      const std::uint64_t bits = random();
      rows[0][i] = static_cast<std::int64_t>(bits % 5) - 2;
      rows[1][i] = static_cast<std::int64_t>(bits);
      rows[2][i] = static_cast<std::int64_t>(bits >> 40) << 20;
      rows[3][i] = i % 2 == 0 ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
    }
    Machine machine(cores, rows);
    Order expected(cores);
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    for (std::uint32_t row = 0; row < rows.size(); ++row) {
      SCOPED_TRACE(row);
      machine.exec(Input{row});
      machine.exec(Sort{2 * row});
      std::ranges::stable_sort(expected, {}, [&](std::size_t core) { return rows[row][core]; });
      EXPECT_EQ(order_of(machine), expected);
    }
    // Sorting by the core indices brings back the initial order.
    machine.exec(Id{});
    machine.exec(Sort{8});
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    EXPECT_EQ(order_of(machine), expected);
  }
}

// The sort's scratch arrays are lent by the pool and all come back: after
// sorts the arrays in use are those of the results only (here the one "id").
TEST(Machine, SortGivesItsScratchBack) {
  constexpr std::size_t kCores = 10'000;
  Machine machine(kCores, {});
  machine.exec(Id{});
  EXPECT_EQ(machine.arrays_in_use(), 1u);
  // The count stays at 1 because a sort's result shares the array of its key operand, and a
  // scratch array kept back would raise it.
  for (int k = 0; k < 3; ++k) {
    machine.exec(Sort{0});
    EXPECT_EQ(machine.arrays_in_use(), 1u);
  }
  // Result 4, after the Id and three sorts. Subtracting a stored vector from itself gives zeros in
  // an array of their own, hence the count of 2 below, and the next sort sees nothing but ties.
  machine.exec(Operator{.op = BinaryOp::Sub, .left = 0, .right = 0});
  machine.exec(Sort{4});
  EXPECT_EQ(machine.arrays_in_use(), 2u);
}

// Checks sharing by storage identity, since equal values alone would not reveal a copy. The
// results are, in order: two ids, the input, its copy, the sort on that copy, then the constant 9,
// its copy and two rotations of it.
TEST(Machine, CopiesShareInsteadOfCopying) {
  Values row{4, 5, 6};
  // Taken before the moves. Moving a vector keeps its buffer, so the machine's input must still
  // have this address.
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
  // Results 5 to 8 all come from Const{9}. Rotating equal values changes nothing, so the rotations
  // can stay uniform as well.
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
  // The condition is 2 on both cores, which counts as true, so the values are all 3, yet the
  // result is stored and not uniform.
  other.exec(If{0, 1, 2});
  EXPECT_TRUE(other.results()[2].is_uniform());
  EXPECT_EQ(other.results()[2], Vector::uniform(5, 2));
  EXPECT_FALSE(other.results()[3].is_uniform());
  EXPECT_TRUE(other.output().shares_storage_with(other.results()[3]));
}

// Runs `program` twice, keeping everything and letting go after last readers.
// Each result must be the same when it is made (later it may be gone), the
// result arrays in use must peak exactly where the lifetimes say, and what
// was let go of must be gone. Under the address sanitizer a read of a
// released array, spare in the pool or freed, is reported.
void expect_same_when_letting_go(std::size_t cores, const std::vector<Values>& rows,
                                 const std::vector<Instruction>& program) {
  Machine kept(cores, rows);
  const Lifetimes lifetimes = Lifetimes::of(program, rows.size());
  Machine lean(cores, rows, lifetimes);
  // Every row is there until the run starts: a report lists them first.
  for (std::size_t row = 0; row < rows.size(); ++row) {
    ASSERT_EQ(values_of(lean.inputs()[row]), rows[row]) << "row " << row;
  }
  std::size_t peak = 0;
  for (std::size_t k = 0; k < program.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "instruction " << k + 1 << ": " << to_text(program[k]));
    kept.exec(program[k]);
    lean.exec(program[k]);
    ASSERT_EQ(values_of(lean.last()), values_of(kept.results()[k]));
    peak = std::max(peak, lean.arrays_in_use());
  }
  EXPECT_EQ(lean.output(), kept.output());
  EXPECT_EQ(order_of(lean), order_of(kept));
  EXPECT_EQ(peak, lifetimes.peak_arrays(program));
  for (std::size_t k = 0; k < program.size(); ++k) {
    for (const Release& release : lifetimes.before(k, program)) {
      if (release.kind == Release::Kind::Row) {
        EXPECT_EQ(lean.inputs()[release.index].size(), 0U);
      } else if (release.kind == Release::Kind::Result) {
        EXPECT_FALSE(lean.holds_result(release.index));
      }
    }
  }
  EXPECT_TRUE(lean.holds_result(program.size() - 1));
}

TEST(Machine, LettingGoChangesNoResult) {
  struct Case {
    const char* name;
    std::size_t cores;
    std::vector<Values> rows;
    std::vector<Instruction> program;
  };
  const Case cases[] = {
      {"the last instruction reads the first",
       4,
       {{4, -1, 7, 0}},
       {Input{0}, Id{}, Operator{BinaryOp::Mul, 1, 1}, Rotate{Side::Left, 2},
        Operator{BinaryOp::Sub, 3, 2}, Operator{BinaryOp::Add, 4, 0}}},
      {"a chain, each step reading the one before",
       5,
       {},
       {Id{}, Rotate{Side::Left, 0}, Operator{BinaryOp::Mul, 1, 1}, Rotate{Side::Right, 2},
        Operator{BinaryOp::Xor, 3, 3}, If{4, 4, 4}, Operator{BinaryOp::Sub, 5, 5}}},
      {"sort keys, read again after later sorts",
       6,
       {{3, 1, 3, 0, 2, 1}, {9, 8, 7, 6, 5, 4}},
       {Input{0}, Sort{0}, Input{1}, Rotate{Side::Left, 2}, Sort{3}, Rotate{Side::Right, 2},
        Operator{BinaryOp::Add, 1, 5}, Sort{1}, Rotate{Side::Left, 6}, Copy{4}}},
      {"if operands of every age, one result three times",
       3,
       {{0, 1, 0}},
       {Input{0}, Id{}, Const{5}, Operator{BinaryOp::Lt, 1, 2}, If{0, 1, 2}, If{3, 3, 3},
        Rotate{Side::Left, 4}, If{6, 5, 0}}},
      {"copies of copies outlive their originals",
       3,
       {{1, 2, 3}},
       {Input{0}, Copy{0}, Copy{1}, Id{}, Copy{3}, Copy{4}, Const{1}, Operator{BinaryOp::Add, 5, 6},
        Copy{7}, Copy{8}, Operator{BinaryOp::Mul, 9, 2}, Operator{BinaryOp::Sub, 10, 5}}},
      {"id twice, the first long gone",
       4,
       {},
       {Id{}, Rotate{Side::Left, 0}, Rotate{Side::Left, 1}, Rotate{Side::Left, 2}, Id{},
        Operator{BinaryOp::Add, 3, 4}, Id{}}},
      {"rows read twice, never, and late",
       2,
       {{1, 2}, {3, 4}, {5, 6}},
       {Input{2}, Const{3}, Operator{BinaryOp::Mul, 0, 1}, Input{2}, Rotate{Side::Left, 3},
        Input{0}, Operator{BinaryOp::Add, 4, 5}}},
      {"sums written over the one before, over either operand",
       4,
       {{5, -3, 0, 2}},
       {Id{}, Const{1}, Operator{BinaryOp::Add, 0, 1}, Operator{BinaryOp::Sub, 1, 2}, Input{0},
        Operator{BinaryOp::Mul, 3, 4}, Copy{5}, Operator{BinaryOp::Lt, 6, 5}, Const{0},
        Operator{BinaryOp::Xor, 7, 8}}},
      {"no cores",
       0,
       {{}},
       {Id{}, Input{0}, Rotate{Side::Left, 0}, Sort{1}, Operator{BinaryOp::Add, 2, 3}, Id{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_when_letting_go(c.cores, c.rows, c.program);
  }
}

// Random programs over few and over many cores (the radix sort), with
// references biased toward the most recent results and toward the first.
TEST(Machine, LettingGoChangesNoResultOfRandomPrograms) {
  std::mt19937_64 random(14);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    const std::size_t cores = round % 50 == 0 ? 5000 : below(6);
    std::vector<Values> rows(below(3), Values(cores));
    for (Values& row : rows) {
      for (std::int64_t& value : row) value = static_cast<std::int64_t>(below(7)) - 3;
    }
    std::vector<Instruction> program;
    const std::size_t length = 1 + below(40);
    for (std::size_t k = 0; k < length; ++k) {
      const auto earlier = [&] {
        switch (below(3)) {
          case 0:
            return operand_index(k - 1 - below(std::min<std::size_t>(k, 3)));
          case 1:
            return operand_index(below(std::min<std::size_t>(k, 2)));
          default:
            return operand_index(below(k));
        }
      };
      const std::size_t kind = k == 0 ? below(3) : below(8);
      switch (kind) {
        case 0:
          program.emplace_back(Const{static_cast<std::int64_t>(below(5)) - 2});
          break;
        case 1:
          program.emplace_back(Id{});
          break;
        case 2:
          if (rows.empty()) {
            program.emplace_back(Id{});
          } else {
            program.emplace_back(Input{operand_index(below(rows.size()))});
          }
          break;
        case 3:
          program.emplace_back(Copy{earlier()});
          break;
        case 4:
          program.emplace_back(
              Operator{static_cast<BinaryOp>(below(kBinaryOpCount)), earlier(), earlier()});
          break;
        case 5:
          program.emplace_back(If{earlier(), earlier(), earlier()});
          break;
        case 6:
          program.emplace_back(Rotate{below(2) == 0 ? Side::Left : Side::Right, earlier()});
          break;
        default:
          program.emplace_back(Sort{earlier()});
          break;
      }
    }
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << cores << " cores");
    expect_same_when_letting_go(cores, rows, program);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// EXPECT_EXIT runs its statement in a child process and matches the message against what that
// process writes to stderr, so the machine in the parent is unaffected.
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
    // Leaves exactly one result, which makes index 1 the first invalid one, as the messages say
    // with "1 of 1".
    machine.exec(Const{1});
    EXPECT_EXIT(machine.exec(c.instruction), testing::ExitedWithCode(101), c.message);
  }
}

TEST(MachineDeathTest, ReadingWhatWasLetGoIsAnInternalError) {
  // The lifetimes of this program let go of result 2 and row 1 before step 3.
  const std::vector<Instruction> program{Input{0}, Input{1}, Id{}, Copy{0}};
  const struct {
    const char* name;
    Instruction instruction;
    const char* message;
  } cases[] = {
      {"result", Copy{2}, "operand names result 2, already let go of"},
      {"row", Input{1}, "operand names input row 1, already let go of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine(2, {{1, 2}, {3, 4}}, Lifetimes::of(program, 2));
    // Runs steps 0 to 2 as planned. The case's instruction then takes the place of step 3 and
    // reads something the lifetimes have already released.
    for (std::size_t k = 0; k < 3; ++k) machine.exec(program[k]);
    EXPECT_EXIT(machine.exec(c.instruction), testing::ExitedWithCode(101), c.message);
  }
  Machine machine(2, {{1, 2}, {3, 4}}, Lifetimes::of(program, 2));
  for (const Instruction& instruction : program) machine.exec(instruction);
  // The lifetimes cover steps 0 to 3, so a fifth instruction has no entry, even though Const reads
  // nothing.
  EXPECT_EXIT(machine.exec(Const{1}), testing::ExitedWithCode(101),
              "instruction 4 beyond the 4 of the lifetimes");
}

}  // namespace
}  // namespace trevalo
