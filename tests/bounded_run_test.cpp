#include "trevalo/bounded_run.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "trevalo/input.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/parse.hpp"

namespace trevalo {
namespace {

// What a run kept, as a list to compare.
template <class T>
std::vector<T> listed(std::span<const T> kept) {
  return {kept.begin(), kept.end()};
}
template <class T>
std::vector<T> listed(const std::vector<T>& kept) {
  return kept;
}

TEST(RunWork, CoresTimesInstructionsAndRowsSaturated) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::uint64_t cores, instructions, rows, work;
  } cases[] = {
      {4, 5, 1, 24},
      {0, 5, 1, 0},
      {7, 0, 0, 0},
      {kMax, 1, 0, kMax},
      {kMax / 2 + 1, 2, 0, kMax},
      {1, kMax, 1, kMax},
      {2, kMax / 2, 0, kMax - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.cores << " × (" << c.instructions << " + " << c.rows << ")");
    EXPECT_EQ(run_work(c.cores, c.instructions, c.rows), c.work);
  }
}

TEST(BoundedRun, ShowsValuesAndTheOrderAfterASort) {
  const auto program = parse("a: input 1\ni: id\nsort a\nleft i\nconst -7", 1);
  ASSERT_TRUE(program);
  const InputRows input{.rows = {{30, 10, 20, 10}}, .cores = 4};

  const BoundedRun run = run_bounded(*program, input, RunLimits{.max_work = 24, .values = 3});
  EXPECT_EQ(run.status, BoundedRun::Status::Ran);
  EXPECT_EQ(run.work, 24U);  // 4 cores × (5 instructions + 1 row)
  using Values = std::vector<std::int64_t>;
  using Order = std::vector<std::size_t>;
  ASSERT_EQ(run.results.size(), 5U);
  EXPECT_EQ(listed(run.results[0].first), (Values{30, 10, 20}));
  EXPECT_EQ(listed(run.results[1].first), (Values{0, 1, 2}));
  EXPECT_EQ(listed(run.results[2].first), (Values{30, 10, 20}));
  EXPECT_EQ(listed(run.results[2].order), (Order{1, 3, 2}));
  EXPECT_EQ(listed(run.results[3].first), (Values{2, 0, 3}));  // neighbours in the order 1 3 2 0
  EXPECT_TRUE(run.results[3].order.empty());
  EXPECT_EQ(listed(run.results[4].first), (Values{-7, -7, -7}));

  // Where the left's values came from: the core before each in the order.
  EXPECT_EQ(listed(run.results[3].sources), (Order{2, 0, 3}));
  EXPECT_TRUE(run.results[2].sources.empty());

  const BoundedRun all = run_bounded(*program, input, RunLimits{.max_work = 24, .values = 10});
  EXPECT_EQ(listed(all.results[2].order), (Order{1, 3, 2, 0}));
  EXPECT_EQ(listed(all.results[3].first), (Values{2, 0, 3, 1}));
  EXPECT_EQ(listed(all.results[3].sources), (Order{2, 0, 3, 1}));
}

// The kept values are packed as differences from a prediction: every one
// must come back exactly, the extremes and differences that wrap around
// included, over many instructions (several blocks) and at several widths.
TEST(BoundedRun, KeepsEveryValueExactly) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::vector<std::int64_t> wrapping_line;  // a step of 2^61 + 3 from core to core
  for (std::uint64_t k = 0; k < 12; ++k)
    wrapping_line.push_back(static_cast<std::int64_t>(k * ((std::uint64_t{1} << 61) + 3)));
  const std::vector<std::vector<std::int64_t>> rows = {
      {kMin, kMax, 0, -1, 1, kMin + 1, kMax - 1, 127, 128, -64, -65, 1LL << 40, 7, -(1LL << 62)},
      {5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35},
      {kMax - 4, kMax - 2, kMax, kMin + 1, kMin + 3, kMin + 5, kMin + 7, kMin + 9},
      wrapping_line,
  };
  // Each step doubles the one before (wrapping), or adds the row to it.
  std::string text = "x0: input 1\n";
  for (int i = 1; i < 6'000; ++i) {
    const std::string before = "x" + std::to_string(i - 1);
    text += "x" + std::to_string(i) + ": + " + before + (i % 3 == 0 ? " x0\n" : " " + before + "\n");
  }
  const auto program = parse(text, 1);
  ASSERT_TRUE(program);
  for (const std::vector<std::int64_t>& row : rows) {
    const InputRows input{.rows = {row}, .cores = row.size()};
    for (const std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{8}, row.size()}) {
      SCOPED_TRACE(testing::Message() << row.front() << " … width " << width);
      const BoundedRun run =
          run_bounded(*program, input, RunLimits{.max_work = 1'000'000, .values = width});
      ASSERT_EQ(run.results.size(), program->size());
      ASSERT_EQ(run.results.width(), width);
      std::vector<std::int64_t> expected(row);
      std::vector<std::int64_t> read(width);
      for (std::size_t i = 0; i < program->size(); ++i) {
        if (i > 0) {
          for (std::size_t core = 0; core < row.size(); ++core) {
            const auto value = static_cast<std::uint64_t>(expected[core]);
            expected[core] = static_cast<std::int64_t>(
                value + (i % 3 == 0 ? static_cast<std::uint64_t>(row[core]) : value));
          }
        }
        const std::vector<std::int64_t> first(
            expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(width));
        ASSERT_EQ(run.results[i].first, first) << i;
        run.results.read_first(i, read);
        ASSERT_EQ(read, first) << i;
      }
    }
  }
}

TEST(BoundedRun, TellsWhereLeftAndRightTookTheirValues) {
  const auto program = parse("i: id\nleft i\nright i", 0);
  ASSERT_TRUE(program);
  using Cores = std::vector<std::size_t>;
  const BoundedRun run =
      run_bounded(*program, InputRows{.rows = {}, .cores = 5}, {.max_work = 100, .values = 5});
  EXPECT_EQ(listed(run.results[1].sources), (Cores{4, 0, 1, 2, 3}));
  EXPECT_EQ(listed(run.results[2].sources), (Cores{1, 2, 3, 4, 0}));
  // The values agree: a core's value is its source's.
  EXPECT_EQ(listed(run.results[1].first), (std::vector<std::int64_t>{4, 0, 1, 2, 3}));
  const BoundedRun one =
      run_bounded(*program, InputRows{.rows = {}, .cores = 1}, {.max_work = 100, .values = 5});
  EXPECT_EQ(listed(one.results[1].sources), (Cores{0}));
}

// A left's or right's sources, checked against the order the last sort
// left: lefts and rights after a sort, after another sort, and before any,
// with every core shown and with only the first ones.
TEST(BoundedRun, SourcesFollowTheOrderOfTheLastSort) {
  const auto program = parse(
      "a: input 1\nb: input 2\nleft a\nsort a\nleft b\nright b\nleft a\nsort b\nright a\n"
      "left b\nsort a\nright b",
      2);
  ASSERT_TRUE(program);
  const InputRows input{.rows = {{5, 3, 9, 1, 7, 3}, {2, 8, 4, 6, 0, 2}}, .cores = 6};
  const BoundedRun all =
      run_bounded(*program, input, RunLimits{.max_work = 1'000, .values = input.cores});
  const BoundedRun few = run_bounded(*program, input, RunLimits{.max_work = 1'000, .values = 2});
  std::vector<std::size_t> order{0, 1, 2, 3, 4, 5};
  std::size_t rotates = 0;
  for (std::size_t i = 0; i < program->size(); ++i) {
    SCOPED_TRACE(i);
    if (const auto* sort = std::get_if<Sort>(&(*program)[i])) {
      const std::vector<std::int64_t> key = all.results[sort->source].first;
      std::ranges::stable_sort(order, {}, [&](std::size_t core) { return key[core]; });
      EXPECT_EQ(listed(all.results[i].order), order);
    }
    const auto* rotate = std::get_if<Rotate>(&(*program)[i]);
    if (rotate == nullptr) continue;
    ++rotates;
    std::vector<std::size_t> sources(order.size());
    for (std::size_t position = 0; position < order.size(); ++position) {
      sources[order[position]] = order[rotation_source(rotate->side, position, order.size())];
    }
    EXPECT_EQ(listed(all.results[i].sources), sources);
    EXPECT_EQ(listed(few.results[i].sources), (std::vector<std::size_t>(sources.begin(), sources.begin() + 2)));
    // And the values are the source's.
    const std::vector<std::int64_t> source = all.results[rotate->source].first;
    for (std::size_t core = 0; core < order.size(); ++core) {
      EXPECT_EQ(all.results[i].first[core], source[sources[core]]) << core;
    }
  }
  EXPECT_EQ(rotates, 7U);
}

TEST(BoundedRun, SkipsWorkOverTheLimit) {
  const auto program = parse("id\nsort 1", 0);
  ASSERT_TRUE(program);
  // 4 cores × 2 instructions is 8, one above the limit; the work is still reported although
  // nothing ran.
  const BoundedRun small =
      run_bounded(*program, InputRows{.rows = {}, .cores = 4}, {.max_work = 7, .values = 2});
  EXPECT_EQ(small.status, BoundedRun::Status::TooLarge);
  EXPECT_EQ(small.work, 8U);
  EXPECT_TRUE(small.results.empty());

  // A core count far beyond memory is refused before anything is allocated.
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2 + 1;
  const BoundedRun refused =
      run_bounded(*program, InputRows{.rows = {}, .cores = huge}, {.max_work = huge, .values = 2});
  EXPECT_EQ(refused.status, BoundedRun::Status::TooLarge);
  EXPECT_EQ(refused.work, std::numeric_limits<std::size_t>::max());

  // No cores means no work, which even a limit of 0 permits. Each instruction still gets a result,
  // with no values in it.
  const BoundedRun empty =
      run_bounded(*program, InputRows{.rows = {}, .cores = 0}, {.max_work = 0, .values = 2});
  EXPECT_EQ(empty.status, BoundedRun::Status::Ran);
  ASSERT_EQ(empty.results.size(), 2U);
  EXPECT_TRUE(empty.results[1].first.empty());
}

}  // namespace
}  // namespace trevalo
