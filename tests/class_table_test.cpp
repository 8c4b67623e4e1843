#include "class_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace trevalo;
using namespace trevalo::ukol;

TEST(ReadCsv, CellsAndRawBytes) {
  const struct {
    std::string_view text;
    std::vector<std::vector<std::string>> cells;
  } cases[] = {
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"\"'=1+1\",\"x,y\",\"řekl \"\"ne\"\"\"\r\n", {{"'=1+1", "x,y", "řekl \"ne\""}}},
      {"\"dva\r\nřádky\",\r\n", {{"dva\r\nřádky", ""}}},
      {",,\r\n", {{"", "", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto records = read_csv(c.text);
    ASSERT_TRUE(records.has_value()) << records.error();
    std::string joined;
    ASSERT_EQ(records->size(), c.cells.size());
    for (std::size_t k = 0; k < c.cells.size(); ++k) {
      EXPECT_EQ((*records)[k].cells, c.cells[k]);
      joined += (*records)[k].raw;
    }
    EXPECT_EQ(joined, c.text);
  }
}

TEST(ReadCsv, Malformed) {
  const struct {
    std::string_view text, error;
  } cases[] = {
      {"a,\"b\r\n", "řádek 1: neukončené uvozovky"},
      {"a,b\r\nx\"y,1\r\n", "řádek 2: uvozovky uprostřed buňky"},
      {"\"a\"b\r\n", "řádek 1: uvozovky uprostřed buňky"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto records = read_csv(c.text);
    ASSERT_FALSE(records.has_value());
    EXPECT_EQ(records.error(), c.error);
  }
}

Exercise two_tests() {
  Exercise exercise;
  exercise.id = "x";
  exercise.tests.push_back(
      ExerciseTest{.name = "a", .points = 1, .hidden = false, .cases = {}, .random = {}});
  exercise.tests.push_back(
      ExerciseTest{.name = "b", .points = 2, .hidden = true, .cases = {}, .random = {}});
  exercise.max_moves = 3;
  exercise.limit_points = 1;
  return exercise;
}

std::vector<ClassRow> three_students() {
  return {
      {"novak", "novak.trv", {1, 2, 1}, {true, true, true}, 4, 4, Cost{5, 1}, ""},
      {"dvorak", "dvorak.trv", {1, 0, 0}, {true, false, false}, 1, 4, Cost{2, 0}, ""},
      {"", ".skryty.trv", {0, 0, 0}, {false, false, false}, 0, 4, std::nullopt, "skrytý soubor"},
      {"svoboda",
       "svoboda",
       {0, 0, 0},
       {false, false, false},
       0,
       4,
       std::nullopt,
       "ve složce není žádný program"},
  };
}

TEST(Summary, PassRatesAndScores) {
  const ClassSummary summary = summarize(two_tests(), three_students());
  EXPECT_EQ(
      summary_text(summary),
      R"(Souhrn: odevzdání 4, studentů 3 (hodnoceno 2, nejde hodnotit 1), bez bodů s poznámkou 1.
Testy (prošlo studentů):
  a: 2 z 3 (67 %)
  b: 1 z 3 (33 %)
  cena programu: 1 z 3 (33 %)
Body (z 4):
  4 b.: studentů 1 (33 %)
  1 b.: studentů 1 (33 %)
  0 b.: studentů 1 (33 %)
)");
  EXPECT_EQ(summary_csv(summary),
            "druh,nazev,studentu,z\r\ntest,a,2,3\r\ntest,b,1,3\r\ntest,cena programu,1,3\r\n"
            "body,4,1,3\r\nbody,1,1,3\r\nbody,0,1,3\r\n");
}

TEST(Summary, TableReadBackGivesTheSameSummary) {
  const Exercise exercise = two_tests();
  const std::string csv = write_class_csv(exercise, three_students(), 77);
  const auto records = read_csv(csv);
  ASSERT_TRUE(records.has_value());
  const auto rows = rows_of_table(exercise, *records);
  ASSERT_TRUE(rows.has_value()) << rows.error();
  EXPECT_EQ(summary_text(summarize(exercise, *rows)),
            summary_text(summarize(exercise, three_students())));
  EXPECT_EQ((*records)[1].cells[(*records)[1].cells.size() - 2], "77");
}

}  // namespace
