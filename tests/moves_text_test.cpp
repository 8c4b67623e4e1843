#include "trevalo/moves_text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace trevalo::teaching {
namespace {

TEST(MovesText, CoreCountsInCzech) {
  const struct {
    std::size_t count;
    const char* expected;
  } cases[] = {{0, "0 jader"}, {1, "1 jádro"}, {2, "2 jádra"},
               {4, "4 jádra"}, {5, "5 jader"}, {22, "22 jader"}};
  for (const auto& c : cases) EXPECT_EQ(core_count(c.count), c.expected);
}

TEST(MovesText, SaysWhereValuesWent) {
  const struct {
    const char* name;
    std::vector<std::size_t> sources;
    std::vector<std::size_t> order;
    std::size_t cores;
    const char* expected;
  } cases[] = {
      {"left over 8 cores",
       {7, 0, 1, 2, 3, 4, 5, 6},
       {},
       8,
       "hodnoty se posunuly o 1 jádro doprava; jádro 0 dostalo hodnotu jádra 7"},
      {"right over 8 cores",
       {1, 2, 3, 4, 5, 6, 7, 0},
       {},
       8,
       "hodnoty se posunuly o 1 jádro doleva; jádro 7 dostalo hodnotu jádra 0"},
      {"right, the last core not kept",
       {1, 2, 3},
       {},
       100,
       "hodnoty se posunuly o 1 jádro doleva (popis prvních 3 z 100 jader)"},
      {"two cores: one way is as far as the other",
       {1, 0},
       {},
       2,
       "hodnoty se posunuly o 1 jádro doprava; jádro 0 dostalo hodnotu jádra 1"},
      {"one core", {0}, {}, 1, "hodnoty zůstaly na svých jádrech"},
      {"after a sort",
       {2, 3, 1, 0},
       {},
       4,
       "každé jádro dostalo hodnotu svého souseda v pořadí jader: jádro 0 od jádra 2, jádro 1 od "
       "jádra 3, jádro 2 od jádra 1, jádro 3 od jádra 0"},
      {"after a sort, many cores",
       {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
       {},
       10,
       "každé jádro dostalo hodnotu svého souseda v pořadí jader: jádro 0 od jádra 9, jádro 1 od "
       "jádra 8, jádro 2 od jádra 7, jádro 3 od jádra 6, jádro 4 od jádra 5, jádro 5 od jádra 4, "
       "jádro 6 od jádra 3, jádro 7 od jádra 2, …"},
      {"a sort",
       {},
       {3, 1, 2, 0},
       4,
       "hodnoty zůstaly na svých jádrech, pořadí jader je teď 3 1 2 0"},
      {"no move", {}, {}, 4, "instrukce hodnoty mezi jádry nepřesouvá"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstructionValues values;
    values.sources = c.sources;
    values.order = c.order;
    EXPECT_EQ(moves(values, c.cores), c.expected);
  }
}

}  // namespace
}  // namespace trevalo::teaching
