#include "trevalo/vector.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace trevalo {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Values through next(), and separately through range-for; both must agree.
std::vector<std::int64_t> values_of(const Vector& v) {
  std::vector<std::int64_t> by_next;
  VectorIter it(v);
  while (const std::optional<std::int64_t> value = it.next()) by_next.push_back(*value);
  // One more call past the end must again give nothing: an exhausted iterator stays exhausted.
  EXPECT_EQ(it.next(), std::nullopt);
  std::vector<std::int64_t> by_range;
  for (const std::int64_t value : v) by_range.push_back(value);
  EXPECT_EQ(by_next, by_range);
  return by_next;
}

TEST(Vector, IteratesInPositionOrder) {
  struct Case {
    const char* name;
    Vector vector;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {"uniform -7 x3", Vector::uniform(-7, 3), {-7, -7, -7}},
      {"uniform of length 0", Vector::uniform(9, 0), {}},
      {"stored", Vector::stored({3, 1, 2}), {3, 1, 2}},
      {"stored empty", Vector::stored({}), {}},
      {"default", Vector(), {}},
      {"extremes", Vector::stored({kMin, kMax, 0}), {kMin, kMax, 0}},
      {"uniform min", Vector::uniform(kMin, 2), {kMin, kMin}},
      {"built",
       Vector::build(4,
                     [](std::span<std::int64_t> out) {
                       // The callback receives the whole array of the length asked for, here 4,
                       // and fills it with squares: 0, 1, 4, 9.
                       for (std::size_t i = 0; i < out.size(); ++i)
                         out[i] = static_cast<std::int64_t>(i * i);
                     }),
       {0, 1, 4, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(values_of(c.vector), c.expected);
    EXPECT_EQ(c.vector.size(), c.expected.size());
    // Indexing is a third way to read the values, separate from the two inside values_of().
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(c.vector[i], c.expected[i]);
  }
}

TEST(Vector, EqualityIgnoresRepresentation) {
  struct Case {
    const char* name;
    Vector a;
    Vector b;
    bool equal;
  };
  const Case cases[] = {
      {"uniform vs stored same", Vector::uniform(-7, 3), Vector::stored({-7, -7, -7}), true},
      {"uniform vs stored shorter", Vector::uniform(-7, 2), Vector::stored({-7, -7, -7}), false},
      {"uniform vs stored differing", Vector::uniform(5, 3), Vector::stored({5, 5, 6}), false},
      {"uniform equal values", Vector::uniform(4, 2), Vector::uniform(4, 2), true},
      {"uniform other value", Vector::uniform(4, 2), Vector::uniform(5, 2), false},
      {"uniform other length", Vector::uniform(4, 2), Vector::uniform(4, 3), false},
      {"empty uniform vs empty stored", Vector::uniform(5, 0), Vector::stored({}), true},
      {"empty uniforms of other values", Vector::uniform(5, 0), Vector::uniform(6, 0), true},
      {"stored equal", Vector::stored({1, 2}), Vector::stored({1, 2}), true},
      {"stored differing", Vector::stored({1, 2}), Vector::stored({2, 1}), false},
      {"stored other length", Vector::stored({1, 2}), Vector::stored({1, 2, 3}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    // The swapped order matters for mixed forms, where uniform == stored and stored == uniform
    // must agree.
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

TEST(Vector, StoredTakesOverTheBuffer) {
  std::vector<std::int64_t> values{1, 2, 3};
  // The address is taken before the move, since afterwards the buffer belongs to the vector.
  const std::int64_t* buffer = values.data();
  const Vector v = Vector::stored(std::move(values));
  EXPECT_EQ(v.stored_values().data(), buffer);
  EXPECT_EQ(v.representation(), Vector::Representation::Stored);
}

TEST(Vector, CopiesShareTheArray) {
  // Wrapped in an optional so that the original can be destroyed halfway through, leaving the copy
  // as the only holder.
  auto original = std::make_optional(Vector::stored({10, 20, 30}));
  const Vector copy = *original;
  EXPECT_TRUE(copy.shares_storage_with(*original));
  // Equal contents are not enough: sharing means the very same array. Uniform and default vectors
  // report no sharing even with an equal twin.
  EXPECT_FALSE(copy.shares_storage_with(Vector::stored({10, 20, 30})));
  EXPECT_FALSE(Vector::uniform(1, 3).shares_storage_with(Vector::uniform(1, 3)));
  EXPECT_FALSE(Vector().shares_storage_with(Vector()));
  original.reset();
  EXPECT_EQ(values_of(copy), (std::vector<std::int64_t>{10, 20, 30}));
}

TEST(Vector, CopyOfUniformStaysUniform) {
  // As an array this would take 8 GB, so the copy has to carry over just the value and the length.
  const Vector u = Vector::uniform(kMax, 1000000000);
  const Vector copy = u;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_TRUE(copy.is_uniform());
  EXPECT_EQ(copy.uniform_value(), kMax);
  EXPECT_EQ(copy.size(), 1000000000U);
  EXPECT_TRUE(copy.stored_values().empty());
}

TEST(Vector, LargeBuiltArrayHoldsEveryValue) {
  // Large arrays take another allocation path than small ones.
  constexpr std::size_t kLength = (std::size_t{33} << 20) / sizeof(std::int64_t) + 3;
  // The length comes to 34,603,008 / 8 + 3 = 4,325,379 elements, a little over 33 MiB.
  const Vector v = Vector::build(kLength, [](std::span<std::int64_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = -static_cast<std::int64_t>(i);
  });
  ASSERT_EQ(v.size(), kLength);
  std::int64_t expected = 0;
  for (const std::int64_t value : v) {
    // An ASSERT stops at the first wrong value; an EXPECT could print millions of failures.
    ASSERT_EQ(value, expected);
    --expected;
  }
  const Vector copy = v;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_TRUE(copy.shares_storage_with(v));
}

// Builds a vector of consecutive values with the pool offered as the source of its array: length 3
// from 10 gives 10, 11, 12.
Vector iota_from(ArrayPool& pool, std::size_t length, std::int64_t first) {
  return Vector::build(
      length, [&](std::span<std::int64_t> out) { std::iota(out.begin(), out.end(), first); },
      &pool);
}

TEST(ArrayPool, LendsAnArrayAgainOnceItsLastHolderIsGone) {
  // Arrays of length 3, with at most 1 kept as a spare.
  ArrayPool pool(3, 1);
  std::optional<Vector> first = iota_from(pool, 3, 10);
  std::optional<Vector> copy = first;  // a second holder of the same array
  const std::int64_t* array = first->stored_values().data();
  first.reset();
  // Resetting one of two holders returns nothing to the pool: the array still counts as in use.
  EXPECT_EQ(pool.in_use(), 1U);
  EXPECT_EQ(pool.spare(), 0U);
  EXPECT_EQ(values_of(*copy), (std::vector<std::int64_t>{10, 11, 12}));

  const Vector other = iota_from(pool, 3, 20);  // a fresh array: the first is still held
  EXPECT_NE(other.stored_values().data(), array);
  EXPECT_EQ(pool.in_use(), 2U);

  copy.reset();
  // Now the last holder is gone, so the array turns from used to spare, and only `other` is still
  // out.
  EXPECT_EQ(pool.in_use(), 1U);
  EXPECT_EQ(pool.spare(), 1U);
  const Vector again = iota_from(pool, 3, 30);
  // The same address proves reuse, and the values below prove that the old contents were
  // overwritten.
  EXPECT_EQ(again.stored_values().data(), array);
  EXPECT_EQ(values_of(again), (std::vector<std::int64_t>{30, 31, 32}));
  EXPECT_EQ(pool.spare(), 0U);
}

TEST(ArrayPool, KeepsAtMostItsCapacityAndOnlyItsLength) {
  ArrayPool pool(2, 2);
  {
    const Vector a = iota_from(pool, 2, 0);
    const Vector b = iota_from(pool, 2, 0);
    const Vector c = iota_from(pool, 2, 0);
    const Vector other_length = iota_from(pool, 5, 0);  // not the pool's: not lent by it
    // Only a, b and c count; the vector of length 5 got its array elsewhere although the pool was
    // passed in.
    EXPECT_EQ(pool.in_use(), 3U);
    EXPECT_EQ(values_of(other_length), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
  }
  EXPECT_EQ(pool.in_use(), 0U);
  // Three arrays came back, but the capacity of 2 limits how many are kept.
  EXPECT_EQ(pool.spare(), 2U);
}

TEST(ArrayPool, VectorsOutliveThePool) {
  std::optional<ArrayPool> pool(std::in_place, 4, 4);
  const Vector kept = iota_from(*pool, 4, -2);
  {
    [[maybe_unused]] const Vector spare = iota_from(*pool, 4, 0);
  }
  pool.reset();
  EXPECT_EQ(values_of(kept), (std::vector<std::int64_t>{-2, -1, 0, 1}));
}

// What makes the sanitized runs of the machine tests meaningful: reading an
// array after its last holder went is reported, even though the pool keeps it.
TEST(ArrayPoolDeathTest, ASpareArrayCannotBeReadUnderTheAddressSanitizer) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only the address sanitizer sees reads of spare arrays";
#else
  ArrayPool pool(4, 1);
  const std::int64_t* stale = nullptr;
  {
    const Vector gone = iota_from(pool, 4, 0);
    // Only the address is saved, which does not count as a holder; the array becomes spare when
    // the block ends.
    stale = gone.stored_values().data();
  }
  // Makes sure that the pool kept the array. Its memory is then not freed, so the report expected
  // below is one of poisoned memory and not of a use after free.
  ASSERT_EQ(pool.spare(), 1U);
  // The volatile read keeps the compiler from removing an access whose result is unused.
  EXPECT_DEATH(
      {
        const volatile std::int64_t value = stale[1];
        (void)value;
      },
      "use-after-poison");
#endif
}

TEST(VectorDeathTest, IndexPastTheEndIsAnInternalError) {
  const Vector stored = Vector::stored({1, 2, 3});
  // Index 3 is the first one past a length of 3. The statement runs in a child process, which must
  // exit with code 101 and this message; the uniform form has no array to overrun but must refuse
  // the index too.
  EXPECT_EXIT((void)stored[3], testing::ExitedWithCode(101),
              "trevalo: internal error: vector index out of range");
  const Vector uniform = Vector::uniform(1, 3);
  EXPECT_EXIT((void)uniform[3], testing::ExitedWithCode(101), "index out of range");
}

}  // namespace
}  // namespace trevalo
