#include "trevalo/exercise_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trevalo/exercise_check.hpp"

namespace {

using namespace trevalo;
using namespace trevalo::ukol;

std::vector<std::string> error_texts(std::string_view text) {
  auto read = read_exercise(text, "u/ukol.toml", false);
  if (read) return {};
  std::vector<std::string> texts;
  for (const FileError& error : read.error()) texts.push_back(error.text());
  return texts;
}

TEST(ReadExercise, EveryProblemAtOnceWithLineAndColumn) {
  constexpr std::string_view kText = R"(format = "trevalo-ukol/2"
id = "Velké"
verze = 0
barva = "modrá"

[[test]]
nazev = "bez vstupu"

[[test]]
nazev = "dvojí"
vstup = "1\n"
ocekavano = "1"
chyba = "x"

[[nahodne]]
nazev = "náhodné"
pocet = 3
rozsah = [5, 1]
jadra = []
)";
  EXPECT_EQ(error_texts(kText), (std::vector<std::string>{
                                    "u/ukol.toml:4:1: neznámý klíč „barva“",
                                    "u/ukol.toml:1:10: neznámý formát „trevalo-ukol/2“; tento nástroj čte „trevalo-ukol/1“",
                                    "u/ukol.toml:2:6: „id“ smí mít jen malá písmena bez diakritiky, číslice, „-“ a „_“ (nejvýš 64 znaků)",
                                    "u/ukol.toml:3:9: klíč „verze“ má být celé číslo od 1 do 9223372036854775807",
                                    "u/ukol.toml:6:1: test potřebuje vstup: klíč „vstup“, „vstup_soubor“ nebo „jadra“",
                                    "u/ukol.toml:13:9: test smí mít jen jeden z klíčů „ocekavano“ a „chyba“",
                                    "u/ukol.toml:18:10: klíč „rozsah“ má být dvojice celých čísel [od, do], od <= do",
                                    "u/ukol.toml:19:9: klíč „jadra“ má být neprázdný seznam počtů jader",
                                }));
}

TEST(ReadExercise, SyntaxErrorHasItsPlace) {
  const auto texts = error_texts("format = \"trevalo-ukol/1\"\nid = \n");
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_TRUE(texts[0].starts_with("u/ukol.toml:2:")) << texts[0];
  EXPECT_NE(texts[0].find("chybný zápis TOML"), std::string::npos) << texts[0];
}

TEST(ReadExercise, ModelOfAGoodFile) {
  constexpr std::string_view kText = R"(format = "trevalo-ukol/1"
id = "p"
nazev = "P"
zadani = """
Sečtěte."""
max_presunu = 3
body_za_limity = 2
skryte_body = 6

[[nahodne]]
nazev = "n"
body = 4
pocet = 2
seed = 5
rozsah = [0, 1]
jadra = [1]

[[test]]
nazev = "t"
jadra = 4
ocekavano = " 0 1  2 3 "
)";
  auto read = read_exercise(kText, "ukol.toml", true);
  ASSERT_TRUE(read) << read.error()[0].text();
  EXPECT_EQ(read->task, "Sečtěte.");
  EXPECT_EQ(read->max_moves, 3U);
  EXPECT_EQ(read->unseen_hidden_points, 6U);
  ASSERT_EQ(read->tests.size(), 2U);
  // File order, whichever array a table belongs to.
  EXPECT_EQ(read->tests[0].name, "n");
  EXPECT_TRUE(read->tests[0].hidden);
  EXPECT_EQ(read->tests[0].random->seed, 5U);
  EXPECT_EQ(read->tests[1].cases[0].input.cores, 4U);
  EXPECT_EQ(read->tests[1].cases[0].expected->text, "0 1 2 3");
}

TEST(FreezeText, WritesOutcomesKeepsCommentsAndIsStable) {
  constexpr std::string_view kText = R"(# Úkol
format = "trevalo-ukol/1"
id = "p"
reseni = "r.txt"   # vedle

[[test]]
nazev = "t"   # první
vstup = "1 2\n"
ocekavano = "staré"

[[nahodne]]
nazev = "n"
pocet = 1
seed = 3
rozsah = [0, 0]
jadra = [2]
# konec
)";
  auto exercise = read_exercise(kText, "ukol.toml", false);
  ASSERT_TRUE(exercise);
  exercise->reference = "x: input 1\nleft x\n";
  exercise->tests[0].cases[0].expected.reset();
  ASSERT_TRUE(settle(*exercise, 0));
  const FreezeData data{.tests = {&exercise->tests[0], &exercise->tests[1]}, .hidden_points = 4};
  auto frozen = freeze_text(kText, "ukol.toml", data);
  ASSERT_TRUE(frozen);
  EXPECT_EQ(*frozen, R"(# Úkol
format = "trevalo-ukol/1"
id = "p"
reseni = "r.txt"   # vedle
zmrazeno = "trevalo-ukol )" TREVALO_VERSION R"("
skryte_body = 4

[[test]]
nazev = "t"   # první
vstup = "1 2\n"
ocekavano = "2 1"

[[nahodne]]
nazev = "n"
pocet = 1
seed = 3
rozsah = [0, 0]
jadra = [2]

[[nahodne.pripad]]
jadra = 2
vstup = "0 0\n"
ocekavano = "0 0"
# konec
)");
  auto again = freeze_text(*frozen, "ukol.toml", data);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *frozen);
  // The frozen file reads back with the same cases.
  auto reread = read_exercise(*frozen, "ukol.toml", false);
  ASSERT_TRUE(reread) << reread.error()[0].text();
  EXPECT_EQ(reread->tests[1].cases.size(), 1U);
  EXPECT_EQ(reread->tests[1].cases[0].expected->text, "0 0");
}

TEST(TomlString, EscapesWhatTomlNeeds) {
  EXPECT_EQ(toml_string("a\"b\\c\nd\x01"), R"("a\"b\\c\nd\u0001")");
  EXPECT_EQ(toml_string("čáp"), "\"čáp\"");
}

}  // namespace
