#include "reports.hpp"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace {

using namespace trevalo;
using namespace trevalo::ukol;

TEST(CsvCell, FormulaSafeAndQuoted) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      // A leading quote, and the cell in double quotes (the form spreadsheets
      // read back as text).
      {"novak", "novak"},
      {"=1+1", "\"'=1+1\""},
      {"+420", "\"'+420\""},
      {"-5", "\"'-5\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"a,b", "\"a,b\""},
      {"řekl \"ne\"", "\"řekl \"\"ne\"\"\""},
      {"dva\nřádky", "\"dva\nřádky\""},
      {"", ""},
      // Control characters as the platform's stand-ins (a carriage return so
      // shown needs no quotes); a tab shown so starts no formula either.
      {"\tx", "\u2409x"},
      {"a\rb", "a\u240db"},
      {"„y\x1b]0;PWN\x07\u009b31m“", "„y\u241b]0;PWN\u2407\ufffd31m“"},
      {"jm\xe9no", "jm\ufffdno"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(csv_cell(c.in), c.out);
  }
}

// -n appears only when a core count is given, vstup.in only when the input is not empty. A leading
// dash gets "./" so that the name is not read as an option. Inside single quotes an apostrophe has
// to close them, stand escaped and reopen them.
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
  EXPECT_EQ(display_path("a\x01"
                         "b\x7f.txt"),
            "a\u2401b\u2421.txt");
  EXPECT_EQ(display_path("x\xff.txt"), "x\xEF\xBF\xBD.txt");
  EXPECT_EQ(display_path("c1\u009b\nnew.txt"), "c1\ufffd\u240anew.txt");
}

TEST(TerminalSafeJson, EscapesDelAndC1AndKeepsTheData) {
  const nlohmann::ordered_json value = {{"text", "a\x7f \u0080\u009b\u009f \u00a0 č \x1b"}};
  const std::string safe = terminal_safe_json(value.dump());
  // A no-break space (C2 A0) is no control and stays as it is.
  EXPECT_EQ(safe, R"({"text":"a\u007f \u0080\u009b\u009f )"
                  "\u00a0"
                  R"( č \u001b"})");
  EXPECT_EQ(nlohmann::ordered_json::parse(safe), value);
}

// Whatever the exercise or the program holds, the text report shows control
// characters as stand-ins: the exercise's name, a test's name, its input and
// expected line, and a label the parser quotes.
TEST(TextReport, UntrustedTextAsStandIns) {
  Exercise exercise;
  exercise.id = "p";
  exercise.title = "Posun\x1b]0;PWN\x07";
  exercise.tests.push_back(ExerciseTest{.name = "jméno\u009b2J\nřádek",
                                        .points = 2,
                                        .hidden = false,
                                        .cases = {{{"1 2 3 # \x1b[2J\n", std::nullopt},
                                                   Outcome{Outcome::Kind::Line, "3 1 2\x07", 0}}},
                                        .random = std::nullopt});
  const CheckReport report = check(exercise, "x: input 1\nright x\n");
  const Checked checked{.program = display_path("p\x1b.txt"),
                        .exercise_file = "p/ukol.toml",
                        .exercise = &exercise,
                        .report = &report,
                        .seed = std::nullopt};
  const std::string text = write_report(Format::Text, checked);
  EXPECT_NE(text.find("Úkol „Posun\u241b]0;PWN\u2407“"), std::string::npos) << text;
  EXPECT_NE(text.find("✗ jméno\ufffd2J\u240a"
                      "řádek  0/2 b."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("program p\u241b.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("vstup:      1 2 3 # \u241b[2J"), std::string::npos) << text;
  EXPECT_NE(text.find("očekáváno:  3 1 2\u2407"), std::string::npos) << text;

  const CheckReport broken = check(exercise, "y\x1b]0;PWN\x07\u009b31m: input 0\n");
  const Checked not_graded{.program = "p.txt",
                           .exercise_file = "p/ukol.toml",
                           .exercise = &exercise,
                           .report = &broken,
                           .seed = std::nullopt};
  const std::string refused = write_report(Format::Text, not_graded);
  EXPECT_NE(refused.find("„y\u241b]0;PWN\u2407\ufffd31m“"), std::string::npos) << refused;
  for (const std::string& shown : {text, refused}) {
    EXPECT_EQ(shown.find_first_of("\x1b\x07\x7f"), std::string::npos);
    EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos);
  }
}

TEST(TextReport, FailureShowsHowToReproduce) {
  Exercise exercise;
  exercise.id = "p";
  exercise.title = "Posun";
  exercise.unseen_hidden_points = 6;
  exercise.tests.push_back(
      ExerciseTest{.name = "tři jádra",
                   .points = 2,
                   .hidden = false,
                   .cases = {{{"1 2 3\n", std::nullopt}, Outcome{Outcome::Kind::Line, "3 1 2", 0}}},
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
      vznik:      hodnota jádra 0 vznikla ze vstupu 1 (jádro 1)

Cena: instrukcí: 2, přesunů: 1
Body: 0 z 2 b.; skryté testy: ? z 6 b.
)");
  const CheckReport broken = check(exercise, "x: input 1\n+ x\n");
  const Checked not_graded{.program = "program.txt",
                           .exercise_file = "p/ukol.toml",
                           .exercise = &exercise,
                           .report = &broken,
                           .seed = std::nullopt};
  EXPECT_EQ(write_report(Format::Text, not_graded),
            R"(Úkol „Posun“ (p, verze 1), program program.txt
Soubor úkolu: p/ukol.toml

Program nejde hodnotit:
Chyba na řádku 2: instrukce + potřebuje 2 argumentů, ale dostala 1

Body: 0 z 2 b.; skryté testy: ? z 6 b.
)");
  // A program that cannot run has no cost to give: none is named.
  const nlohmann::json gradescope =
      nlohmann::json::parse(write_report(Format::Gradescope, not_graded));
  EXPECT_EQ(gradescope["output"].get<std::string>(),
            "Program nejde hodnotit:\n"
            "Chyba na řádku 2: instrukce + potřebuje 2 argumentů, ale dostala 1\n\n");
}

// A mistyped name: the question what it was meant as, after the error in the
// text and beside it in JSON.
TEST(Reports, ProgramErrorsAskWhatWasMeant) {
  Exercise exercise;
  exercise.id = "p";
  exercise.title = "Posun";
  exercise.tests.push_back(
      ExerciseTest{.name = "tři jádra",
                   .points = 2,
                   .hidden = false,
                   .cases = {{{"1 2 3\n", std::nullopt}, Outcome{Outcome::Kind::Line, "3 1 2", 0}}},
                   .random = std::nullopt});
  const CheckReport broken = check(exercise, "x: inptu 1\n+ x\n");
  const Checked checked{.program = "program.txt",
                        .exercise_file = "p/ukol.toml",
                        .exercise = &exercise,
                        .report = &broken,
                        .seed = std::nullopt};
  EXPECT_NE(
      write_report(Format::Text, checked)
          .find("Program nejde hodnotit:\n"
                "Chyba na řádku 1: instrukce s názvem „inptu“ neexistuje – nemysleli jste input?\n"
                "Chyba na řádku 2: instrukce + potřebuje 2 argumentů, ale dostala 1\n\n"),
      std::string::npos)
      << write_report(Format::Text, checked);
  const nlohmann::json json = nlohmann::json::parse(write_report(Format::Json, checked));
  EXPECT_EQ(
      json["chyby_programu"],
      nlohmann::json::array({"na řádku 1: instrukce s názvem „inptu“ neexistuje",
                             "na řádku 2: instrukce + potřebuje 2 argumentů, ale dostala 1"}));
  EXPECT_EQ(json["nemysleli_jste"], nlohmann::json::array({"nemysleli jste input?", ""}));
}

}  // namespace
