#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "trevalo/machine.hpp"

namespace trevalo {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// The values around which wrapping, sign and division by 0 or -1 matter. Their sequence is also
// the row and column order of each table below, so a change here means rewriting all the tables.
constexpr std::array<std::int64_t, 5> kBoundary{kMin, -1, 0, 1, kMax};

// Flattens either representation through its iterators, which takes one step per element. It is
// therefore unsuited to a uniform vector of enormous length.
std::vector<std::int64_t> values_of(const Vector& v) {
  std::vector<std::int64_t> values;
  for (const std::int64_t value : v) values.push_back(value);
  return values;
}

// table[i][j] is x op y for x = kBoundary[i], y = kBoundary[j].
struct BoundaryCase {
  BinaryOp op;
  // The first index is the left operand, which matters for operators such as Sub and Div that are
  // not symmetric.
  std::array<std::array<std::int64_t, 5>, 5> table;
};

TEST(Operators, BoundaryTables) {
  // Overflow wraps around, so kMin + -1 is kMax, and kMin / -1 is kMin with remainder 0. Dividing
  // by 0 gives 0 for both Div and Rem. Comparisons give 1 or 0. For kMin and kMax the quotient is
  // -1 and the remainder -1, since -1 * kMax - 1 is kMin.
  const BoundaryCase cases[] = {
      {BinaryOp::Add,
       {{{0, kMax, kMin, kMin + 1, -1},
         {kMax, -2, -1, 0, kMax - 1},
         {kMin, -1, 0, 1, kMax},
         {kMin + 1, 0, 1, 2, kMin},
         {-1, kMax - 1, kMax, kMin, -2}}}},
      {BinaryOp::Sub,
       {{{0, kMin + 1, kMin, kMax, 1},
         {kMax, 0, -1, -2, kMin},
         {kMin, 1, 0, -1, kMin + 1},
         {kMin + 1, 2, 1, 0, kMin + 2},
         {-1, kMin, kMax, kMax - 1, 0}}}},
      {BinaryOp::Mul,
       {{{0, kMin, 0, kMin, kMin},
         {kMin, 1, 0, -1, kMin + 1},
         {0, 0, 0, 0, 0},
         {kMin, -1, 0, 1, kMax},
         {kMin, kMin + 1, 0, kMax, 1}}}},
      {BinaryOp::Div,
       {{{1, kMin, 0, kMin, -1},
         {0, 1, 0, -1, 0},
         {0, 0, 0, 0, 0},
         {0, -1, 0, 1, 0},
         {0, kMin + 1, 0, kMax, 1}}}},
      {BinaryOp::Rem,
       {{{0, 0, 0, 0, -1},
         {-1, 0, 0, 0, -1},
         {0, 0, 0, 0, 0},
         {1, 0, 0, 0, 1},
         {kMax, 0, 0, 0, 0}}}},
      {BinaryOp::Or,
       {{{kMin, -1, kMin, kMin + 1, -1},
         {-1, -1, -1, -1, -1},
         {kMin, -1, 0, 1, kMax},
         {kMin + 1, -1, 1, 1, kMax},
         {-1, -1, kMax, kMax, kMax}}}},
      {BinaryOp::And,
       {{{kMin, kMin, 0, 0, 0},
         {kMin, -1, 0, 1, kMax},
         {0, 0, 0, 0, 0},
         {0, 1, 0, 1, 1},
         {0, kMax, 0, 1, kMax}}}},
      {BinaryOp::Xor,
       {{{0, kMax, kMin, kMin + 1, -1},
         {kMax, 0, -1, -2, kMin},
         {kMin, -1, 0, 1, kMax},
         {kMin + 1, -2, 1, 0, kMax - 1},
         {-1, kMin, kMax, kMax - 1, 0}}}},
      {BinaryOp::Eq,
       {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}}},
      {BinaryOp::Ne,
       {{{0, 1, 1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 0, 1, 1}, {1, 1, 1, 0, 1}, {1, 1, 1, 1, 0}}}},
      {BinaryOp::Lt,
       {{{0, 1, 1, 1, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}}}},
      {BinaryOp::Gt,
       {{{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}}}},
      {BinaryOp::Le,
       {{{1, 1, 1, 1, 1}, {0, 1, 1, 1, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 1}}}},
      {BinaryOp::Ge,
       {{{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 1}}}},
  };
  // Makes a new operator fail here until it has a table of its own.
  ASSERT_EQ(std::size(cases), kBinaryOpCount);
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "operator " << symbol(c.op));
    // Collect all 25 pairs of the table, so that after the loops one call can run them as two
    // stored vectors.
    std::vector<std::int64_t> xs;
    std::vector<std::int64_t> ys;
    std::vector<std::int64_t> expected;
    for (std::size_t i = 0; i < 5; ++i) {
      for (std::size_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(testing::Message()
                     << kBoundary[i] << " " << symbol(c.op) << " " << kBoundary[j]);
        EXPECT_EQ(apply_scalar(c.op, kBoundary[i], kBoundary[j]), c.table[i][j]);
        // Length 3 is arbitrary, since two uniforms need only one scalar computation, whose
        // outcome is repeated for each core.
        const Vector both_uniform =
            apply(c.op, Vector::uniform(kBoundary[i], 3), Vector::uniform(kBoundary[j], 3));
        EXPECT_TRUE(both_uniform.is_uniform());
        EXPECT_EQ(both_uniform, Vector::uniform(c.table[i][j], 3));
        xs.push_back(kBoundary[i]);
        ys.push_back(kBoundary[j]);
        expected.push_back(c.table[i][j]);
      }
      // A uniform operand on either side, each in its own place.
      const std::vector<std::int64_t> row(c.table[i].begin(), c.table[i].end());
      const Vector uniform_first = apply(c.op, Vector::uniform(kBoundary[i], 5),
                                         Vector::stored({kBoundary.begin(), kBoundary.end()}));
      EXPECT_FALSE(uniform_first.is_uniform());
      EXPECT_EQ(values_of(uniform_first), row);
      // Reads down column i, which is kBoundary[j] op kBoundary[i], because the uniform is now the
      // second operand. For Sub and the value 1, the row starts with 1 - kMin = kMin + 1, while
      // the column starts with kMin - 1 = kMax, so swapped operands would be noticed.
      std::vector<std::int64_t> column;
      for (std::size_t j = 0; j < 5; ++j) column.push_back(c.table[j][i]);
      const Vector uniform_second =
          apply(c.op, Vector::stored({kBoundary.begin(), kBoundary.end()}),
                Vector::uniform(kBoundary[i], 5));
      EXPECT_FALSE(uniform_second.is_uniform());
      EXPECT_EQ(values_of(uniform_second), column);
    }
    EXPECT_EQ(values_of(apply(c.op, Vector::stored(xs), Vector::stored(ys))), expected);
  }
}

TEST(Operators, ListedValues) {
  struct Case {
    BinaryOp op;
    std::int64_t x;
    std::int64_t y;
    std::int64_t expected;
  };
  // Division truncates toward zero and the remainder takes the sign of the left operand: -7 / 2 is
  // -3 and -7 % 2 is -1, as -3 * 2 - 1 = -7. The product of 3037000500 with itself is
  // 9223372037000250000, just above kMax, and wraps by 2^64 to -9223372036709301616.
  const Case cases[] = {
      {BinaryOp::Div, 7, 2, 3},
      {BinaryOp::Div, -7, 2, -3},
      {BinaryOp::Div, 7, -2, -3},
      {BinaryOp::Div, -7, -2, 3},
      {BinaryOp::Rem, 7, 2, 1},
      {BinaryOp::Rem, -7, 2, -1},
      {BinaryOp::Rem, 7, -2, 1},
      {BinaryOp::Rem, -7, -2, -1},
      {BinaryOp::Div, 42, 0, 0},
      {BinaryOp::Rem, 42, 0, 0},
      {BinaryOp::Rem, 43, -1, 0},
      {BinaryOp::Div, 43, -1, -43},
      {BinaryOp::Div, kMin, -1, kMin},
      {BinaryOp::Rem, kMin, -1, 0},
      {BinaryOp::Mul, kMin, -1, kMin},
      {BinaryOp::Sub, kMin, 1, kMax},
      {BinaryOp::Add, kMax, 1, kMin},
      {BinaryOp::Lt, -1, 0, 1},
      {BinaryOp::Or, -1, 0, -1},
      {BinaryOp::And, 6, 3, 2},
      {BinaryOp::Xor, 6, 3, 5},
      {BinaryOp::Mul, 3037000500, 3037000500, -9223372036709301616},
      {BinaryOp::Rem, kMin, 3, -2},
      {BinaryOp::Div, kMin, 2, kMin / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << symbol(c.op) << " " << c.y);
    EXPECT_EQ(apply_scalar(c.op, c.x, c.y), c.expected);
    // Repeats the check through stored vectors of one element, so the loop over arrays must follow
    // the same rules as the scalar function.
    EXPECT_EQ(values_of(apply(c.op, Vector::stored({c.x}), Vector::stored({c.y}))),
              std::vector<std::int64_t>{c.expected});
  }
}

TEST(Operators, Representation) {
  struct Case {
    const char* name;
    BinaryOp op;
    Vector first;
    Vector second;
    // Checked apart from the values, because a stored vector of equal numbers would pass the value
    // comparison just as well.
    Vector::Representation representation;
    std::vector<std::int64_t> expected;
  };
  using R = Vector::Representation;
  // Only two uniform operands give a uniform result; one stored operand is enough to make it
  // stored, even with no cores. Two arrays stop at the shorter one, so 1 2 3 times 4 5 gives 4 10,
  // while two uniforms of lengths 4 and 2 take the second length, 2.
  const Case cases[] = {
      {"2 + 3", BinaryOp::Add, Vector::uniform(2, 3), Vector::uniform(3, 3), R::Uniform, {5, 5, 5}},
      {"stored + uniform",
       BinaryOp::Add,
       Vector::stored({1, 2, 3}),
       Vector::uniform(10, 3),
       R::Stored,
       {11, 12, 13}},
      {"uniform - stored",
       BinaryOp::Sub,
       Vector::uniform(10, 3),
       Vector::stored({1, 2, 3}),
       R::Stored,
       {9, 8, 7}},
      {"stored - uniform",
       BinaryOp::Sub,
       Vector::stored({1, 2, 3}),
       Vector::uniform(10, 3),
       R::Stored,
       {-9, -8, -7}},
      {"uniform / stored",
       BinaryOp::Div,
       Vector::uniform(100, 3),
       Vector::stored({0, 3, -1}),
       R::Stored,
       {0, 33, -100}},
      {"uniform % stored",
       BinaryOp::Rem,
       Vector::uniform(100, 3),
       Vector::stored({0, 3, -1}),
       R::Stored,
       {0, 1, 0}},
      {"stored < uniform",
       BinaryOp::Lt,
       Vector::stored({-5, 0, 5}),
       Vector::uniform(0, 3),
       R::Stored,
       {1, 0, 0}},
      {"two arrays: the shorter length",
       BinaryOp::Mul,
       Vector::stored({1, 2, 3}),
       Vector::stored({4, 5}),
       R::Stored,
       {4, 10}},
      {"two uniforms: the second's length",
       BinaryOp::Add,
       Vector::uniform(1, 4),
       Vector::uniform(1, 2),
       R::Uniform,
       {2, 2}},
      {"no cores", BinaryOp::Add, Vector::stored({}), Vector::uniform(1, 0), R::Stored, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector result = apply(c.op, c.first, c.second);
    EXPECT_EQ(result.representation(), c.representation);
    EXPECT_EQ(values_of(result), c.expected);
  }
  // Two uniforms cost no array, whatever the length.
  const Vector huge = apply(BinaryOp::Mul, Vector::uniform(6, std::size_t{1} << 62),
                            Vector::uniform(7, std::size_t{1} << 62));
  // 2^62 elements of 8 bytes would need 2^65 bytes, more than a 64-bit address space holds, so the
  // multiplication can only succeed without building an array.
  EXPECT_TRUE(huge.is_uniform());
  // Reads the single value directly, as walking through 2^62 elements would not finish.
  EXPECT_EQ(huge.uniform_value(), 42);
}

// Written over the array of either operand, every operator gives what apply
// gives, against an array and a uniform, at lengths around the loops' blocks;
// the result takes the spent operand's array.
TEST(Operators, WrittenOverAnOperand) {
  constexpr BinaryOp kOps[] = {BinaryOp::Add, BinaryOp::Sub, BinaryOp::Mul, BinaryOp::Div,
                               BinaryOp::Rem, BinaryOp::Or,  BinaryOp::And, BinaryOp::Xor,
                               BinaryOp::Eq,  BinaryOp::Ne,  BinaryOp::Lt,  BinaryOp::Gt,
                               BinaryOp::Le,  BinaryOp::Ge};
  const auto values = [](std::size_t n, std::size_t seed) {
    std::vector<std::int64_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = i % 7 == 0 ? kBoundary[(i + seed) % kBoundary.size()]
                          : static_cast<std::int64_t>((i * 37 + seed * 11) % 19) - 9;
    }
    return out;
  };
  for (const std::size_t n : {0U, 1U, 7U, 8U, 9U, 33U}) {
    for (const BinaryOp op : kOps) {
      SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << ", " << n << " values");
      const Vector x = Vector::stored(values(n, 1));
      for (const Vector& y : {Vector::stored(values(n, 2)), Vector::uniform(-3, n)}) {
        for (const bool first : {true, false}) {
          Vector spent = Vector::stored(values(n, 1));
          const std::int64_t* array = spent.stored_values().data();
          const Vector result = apply_over(op, std::move(spent), first, y);
          EXPECT_EQ(values_of(result), values_of(first ? apply(op, x, y) : apply(op, y, x)));
          EXPECT_EQ(result.stored_values().data(), array);
        }
      }
    }
  }
}

TEST(OperatorsDeathTest, OnlyASoleHolderIsWrittenOver) {
  const Vector shared = Vector::stored({1, 2, 3});
  EXPECT_EXIT((void)apply_over(BinaryOp::Add, shared, true, Vector::uniform(1, 3)),
              testing::ExitedWithCode(101), "shared");
  EXPECT_EXIT((void)apply_over(BinaryOp::Add, Vector::uniform(1, 3), true, Vector::uniform(1, 3)),
              testing::ExitedWithCode(101), "shared or absent");
  EXPECT_EXIT(
      (void)apply_over(BinaryOp::Add, Vector::stored({1, 2}), true, Vector::stored({1, 2, 3})),
      testing::ExitedWithCode(101), "operands of 2 and 3 values");
}

// Unlike apply, select gives a stored result whatever its operands are, even for three uniforms,
// and each case checks this.
TEST(Operators, Select) {
  struct Case {
    const char* name;
    Vector condition;
    Vector then_values;
    Vector else_values;
    std::vector<std::int64_t> expected;
  };
  // Any nonzero condition picks the then value, negative ones included. kMin is a telling
  // condition because its low 32 bits are all zero, so a test on a narrowed value would take it
  // for false. With lengths 3, 2 and 5 the result stops after 2 elements: condition 1 takes 1 from
  // the then values, and condition 0 takes 0 from the else values.
  const Case cases[] = {
      {"any nonzero is true",
       Vector::stored({-5, -1, 0, 2}),
       Vector::stored({1, 1, 1, 1}),
       Vector::stored({9, 9, 9, 9}),
       {1, 1, 9, 1}},
      {"three uniforms",
       Vector::uniform(kMin, 2),
       Vector::uniform(1, 2),
       Vector::uniform(2, 2),
       {1, 1}},
      {"uniform false",
       Vector::uniform(0, 3),
       Vector::stored({1, 2, 3}),
       Vector::uniform(7, 3),
       {7, 7, 7}},
      {"uniform true",
       Vector::uniform(1, 3),
       Vector::stored({1, 2, 3}),
       Vector::uniform(7, 3),
       {1, 2, 3}},
      {"uniform then",
       Vector::stored({0, 1, 0}),
       Vector::uniform(5, 3),
       Vector::stored({4, 5, 6}),
       {4, 5, 6}},
      {"uniform else",
       Vector::stored({0, 1, kMax}),
       Vector::stored({4, 6, 8}),
       Vector::uniform(-3, 3),
       {-3, 6, 8}},
      {"uniform then and else",
       Vector::stored({0, 3, 0}),
       Vector::uniform(1, 3),
       Vector::uniform(2, 3),
       {2, 1, 2}},
      {"stops at the shortest",
       Vector::stored({1, 0, 1}),
       Vector::stored({1, 2}),
       Vector::uniform(0, 5),
       {1, 0}},
      {"no cores", Vector::uniform(1, 0), Vector::uniform(1, 0), Vector::uniform(1, 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector result = select(c.condition, c.then_values, c.else_values);
    EXPECT_FALSE(result.is_uniform());
    EXPECT_EQ(values_of(result), c.expected);
  }
}

}  // namespace
}  // namespace trevalo
