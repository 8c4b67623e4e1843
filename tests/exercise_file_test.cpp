#include "trevalo/exercise_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "trevalo/exercise_check.hpp"

namespace {

using namespace trevalo;
using namespace trevalo::ukol;

// An accepted text gives an empty list, so a test that expects errors fails on its comparison or
// size check.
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
  EXPECT_EQ(
      error_texts(kText),
      (std::vector<std::string>{
          "u/ukol.toml:4:1: neznámý klíč „barva“",
          "u/ukol.toml:1:10: neznámý formát „trevalo-ukol/2“; tento nástroj čte „trevalo-ukol/1“",
          "u/ukol.toml:2:6: „id“ smí mít jen malá písmena bez diakritiky, číslice, „-“ a „_“ "
          "(nejvýš 64 znaků)",
          "u/ukol.toml:3:9: klíč „verze“ má být celé číslo od 1 do 9223372036854775807",
          "u/ukol.toml:6:1: test potřebuje vstup: klíč „vstup“, „vstup_soubor“ nebo „jadra“",
          "u/ukol.toml:13:9: test smí mít jen jeden z klíčů „ocekavano“ a „chyba“",
          "u/ukol.toml:18:10: klíč „rozsah“ má být dvojice celých čísel [od, do], od <= do",
          "u/ukol.toml:19:9: klíč „jadra“ má být neprázdný seznam počtů jader",
      }));
}

TEST(ReadExercise, SyntaxErrorHasItsPlace) {
  const auto texts = error_texts("format = \"trevalo-ukol/1\"\nid = \n");
  // This has to be fatal, because the lines below index texts[0].
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_TRUE(texts[0].starts_with("u/ukol.toml:2:")) << texts[0];
  EXPECT_NE(texts[0].find("chybný zápis TOML"), std::string::npos) << texts[0];
}

// toml++ describes its faults in English; the reader names each kind in Czech
// and lets none of the English through.
TEST(ReadExercise, SyntaxErrorsAreWordedInCzech) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"id = \"a\"\nid = \"b\"\n",
       "u/ukol.toml:2:6: chybný zápis TOML: klíč nebo tabulka je v souboru už definovaná"},
      {"id = \"a\n", "chybný zápis TOML: "},
      {"id = \"\\q\"\n", "chybný zápis TOML: neplatná úniková sekvence v textu"},
      {"id\n", "chybný zápis TOML: "},
      {"verze = 01\n", "chybný zápis TOML: chybně zapsané číslo"},
      {"verze = 1 2\n", "chybný zápis TOML: za hodnotou smí být jen mezera nebo komentář"},
      {"test = [1,,]\n", "chybný zápis TOML: "},
      {"t = {a = 1,}\n", "chybný zápis TOML: "},
      {"d = 2024-13-01\n", "chybný zápis TOML: chybně zapsané datum nebo čas"},
  };
  for (const Case& c : cases) {
    const auto texts = error_texts(c.text);
    ASSERT_FALSE(texts.empty()) << c.text;
    EXPECT_NE(texts[0].find(c.expected), std::string::npos) << c.text << " gave " << texts[0];
    for (std::string_view english : {"expected", "Error", "saw", "cannot", "while"}) {
      EXPECT_EQ(texts[0].find(english), std::string::npos) << c.text << " gave " << texts[0];
    }
  }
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
  // TOML drops a line break that directly follows the opening quotes of a multi-line string.
  EXPECT_EQ(read->task, "Sečtěte.");
  EXPECT_EQ(read->max_moves, 3U);
  EXPECT_EQ(read->unseen_hidden_points, 6U);
  ASSERT_EQ(read->tests.size(), 2U);
  // File order, whichever array a table belongs to.
  EXPECT_EQ(read->tests[0].name, "n");
  EXPECT_TRUE(read->tests[0].hidden);
  EXPECT_EQ(read->tests[0].random->seed, 5U);
  EXPECT_EQ(read->tests[1].cases[0].input.cores, 4U);
  // The reader stores the expected line normalized: outer spaces are gone and the double space is
  // one.
  EXPECT_EQ(read->tests[1].cases[0].expected->text, "0 1 2 3");
}

constexpr std::string_view kHead = "format = \"trevalo-ukol/1\"\nid = \"p\"\n";

TEST(ReadExercise, CapsOnTheFileTestsItemsAndCells) {
  std::string tests(kHead);
  for (std::size_t k = 0; k <= kMaxTests; ++k) tests += "[[test]]\nnazev = \"t\"\njadra = 1\n";
  std::string items(kHead);
  items += "x = [";
  for (std::size_t k = 0; k < kMaxItems; ++k) items += "1,";
  items += "]\n";
  const std::string huge(kMaxExerciseFileBytes + 1, '#');
  const struct {
    std::string_view name;
    std::string text;
    std::vector<std::string> errors;
  } cases[] = {
      {"too large", huge, {"u/ukol.toml: soubor je moc velký (nejvýš 16 MiB)"}},
      {"too many tests",
       tests,
       {"u/ukol.toml: soubor má 1001 testů ([[test]] a [[nahodne]]), nejvýš smí mít 1000"}},
      {"too many items",
       items,
       {"u/ukol.toml: soubor má příliš mnoho položek: 200004 klíčů a prvků polí, nejvýš smí mít "
        "200000"}},
      // 200 bytes that once asked for 10^9 values at every reading.
      {"a group of 10^9 values",
       std::string(kHead) + "[[nahodne]]\nnazev = \"n\"\npocet = 1000\nradku = 10\nrozsah = [0, "
                            "9]\njadra = [100000]\n",
       // The ladder of small cases adds 1 + 2 + 3 + 4 + 8 values.
       {"u/ukol.toml:3:1: skupina „n“ má 1000000018 vstupních hodnot (počet případů × řádků × "
        "jader), nejvýš smí "
        "mít 1000000"}},
      {"cells past 2^64",
       std::string(kHead) + "[[nahodne]]\nnazev = \"n\"\npocet = 3\nrozsah = [0, 9]\njadra = "
                            "[9223372036854775807, 9223372036854775807]\n",
       {"u/ukol.toml:3:1: skupina „n“ má přes 10^19 vstupních hodnot (počet případů × řádků × "
        "jader), nejvýš "
        "smí mít 1000000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_texts(c.text), c.errors);
  }
  // Right at the caps all is well.
  std::string most(kHead);
  for (std::size_t k = 0; k < kMaxTests - 1; ++k) most += "[[test]]\nnazev = \"t\"\njadra = 1\n";
  most +=
      "[[nahodne]]\nnazev = \"n\"\npocet = 1000\nradku = 10\nrozsah = [0, 9]\njadra = "
      "[100]\nmale_pripady = false\n";
  auto read = read_exercise(most, "u/ukol.toml", false);
  ASSERT_TRUE(read) << read.error()[0].text();
  EXPECT_EQ(read->tests.size(), kMaxTests);
  EXPECT_TRUE(read->tests.back().cases.empty());  // nothing drawn on reading
}

TEST(ReadExercise, FilesItNamesHoldAtMostTheLimitTogether) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("trevalo-named-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // A sparse file of 3/4 of the limit: zeros are UTF-8 and cost no disk.
  std::filesystem::resize_file((std::ofstream(folder / "velky.in"), folder / "velky.in"),
                               kMaxNamedFileBytes / 4 * 3);
  const std::string text = std::string(kHead) +
                           "[[test]]\nnazev = \"a\"\nvstup_soubor = \"velky.in\"\n" +
                           "[[test]]\nnazev = \"b\"\nvstup_soubor = \"velky.in\"\n";
  auto read = read_exercise(text, folder / "ukol.toml", false);
  std::filesystem::remove_all(folder);
  ASSERT_FALSE(read.has_value());
  ASSERT_EQ(read.error().size(), 1U);
  EXPECT_EQ(read.error()[0].line, 8U);  // the second test's vstup_soubor
  EXPECT_TRUE(read.error()[0].message.ends_with(
      ": soubory, které úkol jmenuje, mají dohromady víc než 256 MiB"))
      << read.error()[0].message;
}

// Debian's toml++ reaches __builtin_unreachable on these (the sanitizer's
// "execution reached an unreachable program point"); each is refused, with
// its place, before the parser sees it.
TEST(ReadExercise, LettersTheTomlParserCannotClassifyAreRefusedAtTheirPlace) {
  const struct {
    std::string_view text;
    std::string error;
  } cases[] = {
      {"název = \"x\"\n",
       "u/ukol.toml:1:2: chybný zápis TOML: znak „á“ (U+00E1) smí být jen v textu v uvozovkách "
       "nebo v komentáři; "
       "názvy klíčů se píšou bez diakritiky (nazev, ne název)"},
      {"id = \"p\" č\n",
       "u/ukol.toml:1:10: chybný zápis TOML: znak „č“ (U+010D) smí být jen v textu v uvozovkách "
       "nebo v komentáři; "
       "názvy klíčů se píšou bez diakritiky (nazev, ne název)"},
      {"x = 1\xC2\xA0\n",
       "u/ukol.toml:1:6: chybný zápis TOML: znak „\xC2\xA0“ (U+00A0) smí být jen v textu v "
       "uvozovkách nebo v "
       "komentáři; názvy klíčů se píšou bez diakritiky (nazev, ne název)"},
      {"zadani = \"\"\"a\\ž\"\"\"\n",
       "u/ukol.toml:1:16: chybný zápis TOML: neplatná escape sekvence: za zpětným lomítkem nesmí "
       "být znak „ž“ "
       "(U+017E)"},
      {"zadani = \"\"\"a\\  ř\n\"\"\"\n",
       "u/ukol.toml:1:18: chybný zápis TOML: za zpětným lomítkem na konci řádku smí být do konce "
       "řádku jen mezery, "
       "ne znak „ř“ (U+0159)"},
      // Found by the fuzzer: quotes inside a bare value are no string to the
      // parser, which goes on to ask about the letter.
      {"x = [1\"ž\"]\n",
       "u/ukol.toml:1:7: chybný zápis TOML: uvozovky uprostřed klíče nebo hodnoty (oddělte je "
       "mezerou nebo „=“)"},
      {"a.\"b#\" = 1č\n",
       "u/ukol.toml:1:3: chybný zápis TOML: uvozovky uprostřed klíče nebo hodnoty (oddělte je "
       "mezerou nebo „=“)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_texts(c.text), std::vector<std::string>{c.error});
  }
  // Letters in strings, quoted keys and comments are TOML; so is a letter
  // after a line-ending backslash, which the parser gets as its escape.
  auto read = read_exercise(
      "format = \"trevalo-ukol/1\"  # úkol\nid = \"p\"\nnazev = 'Čas'\nzadani = \"\"\"Sečtěte \\\n "
      "  čísla.\"\"\"\n",
      "u/ukol.toml", false);
  ASSERT_TRUE(read) << read.error()[0].text();
  EXPECT_EQ(read->title, "Čas");
  EXPECT_EQ(read->task, "Sečtěte čísla.");
  EXPECT_EQ(error_texts(std::string(kHead) + "\"název\" = 1\n"),
            std::vector<std::string>{"u/ukol.toml:3:1: neznámý klíč „název“"});
}

TEST(ReadExercise, HintsInFileOrderPublicOnly) {
  constexpr std::string_view kText = R"(format = "trevalo-ukol/1"
id = "h"

[[napoveda]]
text = "první"

[[test]]
nazev = "t"
jadra = 1
ocekavano = "0"

[[napoveda]]
text = """
*druhá*
"""
)";
  auto read = read_exercise(kText, "u/ukol.toml", false);
  ASSERT_TRUE(read) << read.error()[0].text();
  EXPECT_EQ(read->hints, (std::vector<std::string>{"první", "*druhá*\n"}));
  // A hint in the hidden file would reach every student: refused at its place.
  auto hidden = read_exercise(kText, "u/ukol.skryte.toml", true);
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error()[0].text(),
            "u/ukol.skryte.toml:4:1: nápovědy patří do veřejného souboru ukol.toml (studenti je "
            "dostanou)");
  EXPECT_EQ(
      error_texts("format = \"trevalo-ukol/1\"\nid = \"h\"\nnapoveda = \"x\"\n"),
      (std::vector<std::string>{"u/ukol.toml:3:12: „napoveda“ má být pole tabulek [[napoveda]]"}));
  EXPECT_EQ(error_texts("format = \"trevalo-ukol/1\"\nid = \"h\"\n[[napoveda]]\ntexty = \"x\"\n"),
            (std::vector<std::string>{"u/ukol.toml:4:1: neznámý klíč „texty“ v [[napoveda]]",
                                      "u/ukol.toml:3:1: v [[napoveda]] chybí klíč „text“"}));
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
male_pripady = false
# konec
)";
  auto exercise = read_exercise(kText, "ukol.toml", false);
  ASSERT_TRUE(exercise);
  exercise->reference = "x: input 1\nleft x\n";
  exercise->tests[0].cases[0].expected.reset();
  ASSERT_TRUE(settle(*exercise, 0));
  const FreezeData data{.exercise = &*exercise,
                        .tests = {&exercise->tests[0], &exercise->tests[1]},
                        .hidden_points = 4};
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
male_pripady = false

[[nahodne.pripad]]
jadra = 2
vstup = "0 0\n"
ocekavano = "0 0"
# konec
)");
  auto again = freeze_text(*frozen, "ukol.toml", data);
  ASSERT_TRUE(again);
  // A second freeze has to replace the added keys and the case table, not add them again.
  EXPECT_EQ(*again, *frozen);
  // The frozen file reads back with the same cases.
  auto reread = read_exercise(*frozen, "ukol.toml", false);
  ASSERT_TRUE(reread) << reread.error()[0].text();
  EXPECT_EQ(reread->tests[1].cases.size(), 1U);
  EXPECT_EQ(reread->tests[1].cases[0].expected->text, "0 0");
}

TEST(FreezeText, InlineTablesStayInline) {
  constexpr std::string_view kText = R"(format = "trevalo-ukol/1"
id = "p"
test = [{nazev="x", vstup="1 2\n"}, {nazev = "č", jadra = 2, ocekavano = "staré"}]
nahodne = [{nazev = "n", pocet = 2, seed = 3, rozsah = [0, 9], jadra = [2], male_pripady = false}]
)";
  auto exercise = read_exercise(kText, "ukol.toml", false, Frozen::Skip);
  ASSERT_TRUE(exercise) << exercise.error()[0].text();
  exercise->reference = "x: input 1\nleft x\n";
  ASSERT_TRUE(settle(*exercise, 0));
  const FreezeData data{.exercise = &*exercise,
                        .tests = {&exercise->tests[0], &exercise->tests[1], &exercise->tests[2]},
                        .hidden_points = std::nullopt};
  auto frozen = freeze_text(kText, "ukol.toml", data);
  ASSERT_TRUE(frozen) << frozen.error()[0].text();
  EXPECT_EQ(*frozen, R"(format = "trevalo-ukol/1"
id = "p"
zmrazeno = "trevalo-ukol )" TREVALO_VERSION R"("
test = [{nazev="x", vstup="1 2\n", ocekavano = "2 1"}, {nazev = "č", jadra = 2, chyba = "vstup číslo 1 neexistuje, vstupů je 0", kod = 1}]
nahodne = [{nazev = "n", pocet = 2, seed = 3, rozsah = [0, 9], jadra = [2], male_pripady = false, pripad = [{jadra = 2, vstup = "3 1\n", ocekavano = "1 3"}, {jadra = 2, vstup = "9 7\n", ocekavano = "7 9"}]}]
)");
  auto reread = read_exercise(*frozen, "ukol.toml", false);
  ASSERT_TRUE(reread) << reread.error()[0].text();
  EXPECT_EQ(reread->tests[0].cases[0].expected->text, "2 1");
  ASSERT_EQ(reread->tests[2].cases.size(), 2U);
  EXPECT_EQ(reread->tests[2].cases[1].expected->text, "7 9");
  auto again = freeze_text(*frozen, "ukol.toml", data);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *frozen);
}

TEST(TomlString, EscapesWhatTomlNeeds) {
  EXPECT_EQ(toml_string("a\"b\\c\nd\x01"), R"("a\"b\\c\nd\u0001")");
  EXPECT_EQ(toml_string("čáp"), "\"čáp\"");
}

// Files an exercise names stay in its folder: nothing of the machine reaches
// a check or a public bundle through `zadani`, `reseni` or `vstup_soubor`.
TEST(ReadExercise, NamedFilesStayInTheExercisesFolder) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("trevalo-named-files-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "ukol" / "sub");
  std::ofstream(root / "tajne.md") << "TAJNE\n";
  std::ofstream(root / "ukol" / "zadani.md") << "Sečtěte.\n";
  std::ofstream(root / "ukol" / "sub" / "vstup.in") << "1 2\n";
  fs::create_symlink(root / "tajne.md", root / "ukol" / "odkaz.md");
  const std::string head = "format = \"trevalo-ukol/1\"\nid = \"x\"\n";
  const auto errors = [&](const std::string& body) {
    auto read = read_exercise(head + body, root / "ukol" / "ukol.toml", false);
    std::vector<std::string> texts;
    if (!read) {
      for (const FileError& error : read.error())
        texts.push_back(std::to_string(error.line) + ": " + error.message);
    }
    return texts;
  };
  const struct {
    std::string body;
    std::vector<std::string> errors;
  } cases[] = {
      {"zadani = \"zadani.md\"\n", {}},
      {"zadani = \"sub/../zadani.md\"\n", {}},
      {"zadani = \"" + (root / "tajne.md").string() + "\"\n",
       {"3: klíč „zadani“: cesta „" + (root / "tajne.md").string() +
        "“ musí vést do složky úkolu (relativní, bez „..“ ven z ní)"}},
      {"zadani = \"../tajne.md\"\n",
       {"3: klíč „zadani“: cesta „../tajne.md“ musí vést do složky úkolu (relativní, bez „..“ ven "
        "z ní)"}},
      {"zadani = \"sub/../../tajne.md\"\n",
       {"3: klíč „zadani“: cesta „sub/../../tajne.md“ musí vést do složky úkolu (relativní, bez "
        "„..“ ven z ní)"}},
      {"zadani = \"odkaz.md\"\n",
       {"3: klíč „zadani“: soubor „odkaz.md“ je odkaz ven ze složky úkolu; uložte ho do složky "
        "samotný"}},
      {"reseni = \"/etc/shadow\"\n",
       {"3: klíč „reseni“: cesta „/etc/shadow“ musí vést do složky úkolu (relativní, bez „..“ ven "
        "z ní)"}},
      {"reseni = \"chybi.trv\"\n", {}},
      {"[[test]]\nnazev = \"a\"\nvstup_soubor = \"sub/vstup.in\"\nocekavano = \"1 2\"\n", {}},
      {"[[test]]\nnazev = \"a\"\nvstup_soubor = \"../tajne.md\"\nocekavano = \"1\"\n",
       {"5: klíč „vstup_soubor“: cesta „../tajne.md“ musí vést do složky úkolu (relativní, bez "
        "„..“ ven z ní)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(errors(c.body), c.errors);
  }
  fs::remove_all(root);
}

}  // namespace
