#include "reports.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace trevalo;
using namespace trevalo::ukol;

TEST(CsvCell, FormulaSafeAndQuoted) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      // A leading quote, and the cell in double quotes (the form spreadsheets
      // read back as text).
      {"novak", "novak"},          {"=1+1", "\"'=1+1\""},       {"+420", "\"'+420\""},
      {"-5", "\"'-5\""},           {"@SUM(A1)", "\"'@SUM(A1)\""}, {"\tx", "\"'\tx\""},
      {"a,b", "\"a,b\""},          {"řekl \"ne\"", "\"řekl \"\"ne\"\"\""},
      {"dva\nřádky", "\"dva\nřádky\""}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(csv_cell(c.in), c.out);
  }
}

TEST(ReproduceCommand, Table) {
  const struct {
    std::string_view program;
    TestInput input;
    std::string_view command;
  } cases[] = {
      {"program.txt", {"1 2\n", 8}, "trevalo -n 8 program.txt vstup.in"},
      {"p.txt", {"", 4}, "trevalo -n 4 p.txt"},
      {"můj program.txt", {"1\n", std::nullopt}, "trevalo 'můj program.txt' vstup.in"},
      {"-n.txt", {"1\n", std::nullopt}, "trevalo ./-n.txt vstup.in"},
      {"-n x.txt", {"1\n", std::nullopt}, "trevalo './-n x.txt' vstup.in"},
      {"it's.txt", {"", 1}, "trevalo -n 1 'it'\\''s.txt'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(reproduce_command(c.program, c.input), c.command);
  }
}

TEST(DisplayPath, ControlCharactersAndInvalidUtf8) {
  EXPECT_EQ(display_path("a\x01" "b\x7f.txt"), "a?b?.txt");
  EXPECT_EQ(display_path("x\xff.txt"), "x\xEF\xBF\xBD.txt");
}

TEST(TextReport, FailureShowsHowToReproduce) {
  Exercise exercise;
  exercise.id = "p";
  exercise.title = "Posun";
  exercise.unseen_hidden_points = 6;
  exercise.tests.push_back(ExerciseTest{.name = "tři jádra", .points = 2, .hidden = false,
                                        .cases = {{{"1 2 3\n", std::nullopt},
                                                   Outcome{Outcome::Kind::Line, "3 1 2", 0}}},
                                        .random = std::nullopt});
  const CheckReport report = check(exercise, "x: input 1\nright x\n");
  const Checked checked{.program = "program.txt",
                        .exercise_file = "p/ukol.toml",
                        .exercise = &exercise,
                        .report = &report,
                        .seed = std::nullopt};
  EXPECT_EQ(write_report(Format::Text, checked), R"(Úkol „Posun“ (p, verze 1), program program.txt
Soubor úkolu: p/ukol.toml

  ✗ tři jádra  0/2 b.
      znovu:      trevalo program.txt vstup.in   (vstup.in obsahuje vstup níže)
      vstup:      1 2 3
      očekáváno:  3 1 2
      výsledek:   2 3 1
      rozdíl:     jádro 0: očekáváno 3, výsledek 2

Cena: instrukcí: 2, přesunů: 1
Body: 0 z 2 b.; skryté testy: ? z 6 b.
)");
  const CheckReport broken = check(exercise, "x: input 1\n+ x\n");
  const Checked not_graded{.program = "program.txt",
                           .exercise_file = "p/ukol.toml",
                           .exercise = &exercise,
                           .report = &broken,
                           .seed = std::nullopt};
  EXPECT_EQ(write_report(Format::Text, not_graded), R"(Úkol „Posun“ (p, verze 1), program program.txt
Soubor úkolu: p/ukol.toml

Program nejde hodnotit:
Chyba na řádku 2: instrukce + potřebuje 2 argumentů, ale dostala 1

Body: 0 z 2 b.; skryté testy: ? z 6 b.
)");
}

}  // namespace
