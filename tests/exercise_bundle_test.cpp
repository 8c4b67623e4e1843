#include "trevalo/exercise_bundle.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace trevalo;
using namespace trevalo::ukol;

Exercise sample() {
  Exercise exercise;
  exercise.id = "soucet";
  exercise.version = 3;
  exercise.title = "Součet";
  exercise.task = "Sečtěte **všechna** jádra.";
  exercise.max_instructions = 9;
  exercise.limit_points = 2;
  exercise.work_cap = 1000;
  exercise.unseen_hidden_points = 5;
  exercise.hints = {"Nejdřív `left`.", "Pak `+`."};
  exercise.tests.push_back(ExerciseTest{
      .name = "dvě",
      .points = 1,
      .hidden = false,
      .cases = {{{"1 2\n", std::nullopt}, Outcome{Outcome::Kind::Line, "3 3", 0}},
                {{"", 4}, expected_failure("vstup číslo 1 neexistuje, vstupů je 0", 1)}},
      .random = std::nullopt});
  return exercise;
}

TEST(ExerciseBundle, WhatIsWrittenReadsBack) {
  const Exercise exercise = sample();
  const auto written = write_bundle(exercise, "trevalo-ukol 9.9.9");
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(written->starts_with(
      "{\n  \"format\": \"trevalo-ukol-balicek/1\",\n  \"nastroj\": \"trevalo-ukol 9.9.9\",\n"))
      << *written;
  const auto read = read_bundle(*written);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->id, exercise.id);
  EXPECT_EQ(read->version, exercise.version);
  EXPECT_EQ(read->title, exercise.title);
  EXPECT_EQ(read->task, exercise.task);
  EXPECT_EQ(read->max_instructions, exercise.max_instructions);
  EXPECT_EQ(read->max_moves, std::nullopt);
  EXPECT_EQ(read->limit_points, exercise.limit_points);
  EXPECT_EQ(read->work_cap, exercise.work_cap);
  EXPECT_EQ(read->unseen_hidden_points, exercise.unseen_hidden_points);
  EXPECT_EQ(read->hints, exercise.hints);
  ASSERT_EQ(read->tests.size(), 1U);
  EXPECT_EQ(read->tests[0].name, "dvě");
  ASSERT_EQ(read->tests[0].cases.size(), 2U);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(read->tests[0].cases[k].input, exercise.tests[0].cases[k].input);
    EXPECT_EQ(read->tests[0].cases[k].expected, exercise.tests[0].cases[k].expected);
  }
  EXPECT_EQ(write_bundle(*read, "trevalo-ukol 9.9.9"), written);
}

TEST(ExerciseBundle, UnsettledCaseIsNotWritten) {
  Exercise exercise = sample();
  exercise.tests[0].cases[1].expected.reset();
  const auto written = write_bundle(exercise, "t");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(), "test „dvě“ není zmrazený; spusťte „trevalo-ukol zmraz“");
}

TEST(ExerciseBundle, EveryFieldIsChecked) {
  const std::string good = *write_bundle(sample(), "t");
  // `from` replaced by `to` in the good bundle, and the field then named.
  const struct {
    std::string from, to, message;
  } cases[] = {
      {"\"format\": \"trevalo-ukol-balicek/1\",", "",
       "soubor není balíček úkolu (očekáván formát trevalo-ukol-balicek/1)"},
      {"trevalo-ukol-balicek/1", "trevalo-ukol-balicek/2",
       "soubor není balíček úkolu (očekáván formát trevalo-ukol-balicek/1)"},
      {"\"testy\": [", "\"testy\": [[", "balíček úkolu není platný JSON"},
      {"\"id\": \"soucet\"", "\"id\": \"\"", "balíček úkolu má neplatný nebo chybějící údaj „id“"},
      {"\"verze\": 3", "\"verze\": 3.5", "balíček úkolu má neplatný nebo chybějící údaj „verze“"},
      {"\"nazev\": \"Součet\"", "\"nazev\": 7",
       "balíček úkolu má neplatný nebo chybějící údaj „nazev“"},
      {"\"max_instrukci\": 9", "\"max_instrukci\": -1",
       "balíček úkolu má neplatný nebo chybějící údaj „max_instrukci“"},
      {"\"max_presunu\": null,", "", "balíček úkolu má neplatný nebo chybějící údaj „max_presunu“"},
      {"\"body_za_limity\": 2", "\"body_za_limity\": 4294967296",
       "balíček úkolu má neplatný nebo chybějící údaj „body_za_limity“"},
      {"\"max_prace\": 1000", "\"max_prace\": 0",
       "balíček úkolu má neplatný nebo chybějící údaj „max_prace“"},
      {"\"skryte_body\": 5", "\"skryte_body\": \"5\"",
       "balíček úkolu má neplatný nebo chybějící údaj „skryte_body“"},
      {"\"body\": 1", "\"body\": -1", "balíček úkolu má neplatný nebo chybějící údaj „body“"},
      {"\"jadra\": 4", "\"jadra\": true", "balíček úkolu má neplatný nebo chybějící údaj „jadra“"},
      {"\"druh\": \"radek\"", "\"druh\": \"cokoli\"",
       "balíček úkolu má neplatný nebo chybějící údaj „testy“"},
      {"\"kod\": 1", "\"kod\": 256", "balíček úkolu má neplatný nebo chybějící údaj „kod“"},
      {"\"vstup\": \"1 2\\n\"", "\"vstup\": null",
       "balíček úkolu má neplatný nebo chybějící údaj „vstup“"},
      {"\"Pak `+`.\"", "2", "balíček úkolu má neplatný nebo chybějící údaj „napovedy“"},
      // Within the caps of an exercise file, whatever wrote it.
      {"\"max_prace\": 1000", "\"max_prace\": 100000001",
       "balíček úkolu má neplatný nebo chybějící údaj „max_prace“"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = good;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    const auto read = read_bundle(text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message(), c.message);
  }
  EXPECT_EQ(read_bundle("[1]").error().kind, BundleError::Kind::NotABundle);
  EXPECT_EQ(read_bundle(std::string(kMaxBundleBytes + 1, ' ')).error().message(),
            "balíček úkolu je příliš velký: víc než 64 MiB");
  Exercise many = sample();
  many.tests.resize(kMaxTests + 1, many.tests[0]);
  EXPECT_EQ(read_bundle(*write_bundle(many, "t")).error().message(),
            "balíček úkolu je příliš velký: 1001 testů, nejvýš smí mít 1000");

  // A bundle written before hints existed has none.
  std::string older = good;
  const std::size_t hints = older.find("  \"napovedy\"");
  older.erase(hints, older.find("  \"testy\"") - hints);
  const auto read = read_bundle(older);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_TRUE(read->hints.empty());
}

}  // namespace
