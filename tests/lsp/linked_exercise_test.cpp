// Which exercise the server links to a program, in process: the rule that
// `trevalo-ukol over` follows too (a folder named ukol.toml passed over, at
// most 32 folders searched), read through the server's own file reader.
#include "linked_exercise.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "lsp_client.hpp"
#include "stdio.hpp"
#include "trevalo/exercise_search.hpp"

namespace {

using trevalo::lsp::find_exercise;
using trevalo::lsp::LinkedExercise;

const std::string kExercise =
    "format = \"trevalo-ukol/1\"\nid = \"nahore\"\n[[test]]\nnazev = \"a\"\nvstup = \"1\\n\"\n"
    "ocekavano = \"1\"\n";

const trevalo::lsp::ReadFile kRead = [](const std::string& path) {
  return trevalo::lsp::read_input_file(path, std::size_t{1} << 20);
};

// `levels` nested folders below `dir`, "d/d/…/d".
std::string nested(std::size_t levels) {
  std::string out;
  for (std::size_t k = 0; k < levels; ++k) out += k == 0 ? "d" : "/d";
  return out;
}

TEST(LinkedExercise, FolderNamedLikeTheFileIsPassedOver) {
  lsp_test::TempDir dir;
  dir.write("ukol.toml", kExercise);
  std::filesystem::create_directories(dir.path() + "/sub/ukol.toml");
  const std::string uri = dir.write("sub/p.trv", "x: input 1\n");
  const auto linked = find_exercise(uri, kRead);
  ASSERT_TRUE(linked.has_value());
  EXPECT_EQ(linked->path, dir.path() + "/ukol.toml");
  ASSERT_NE(linked->exercise, nullptr) << testing::PrintToString(linked->problems);
  EXPECT_EQ(linked->exercise->id, "nahore");
}

TEST(LinkedExercise, SearchesThirtyTwoFoldersAndNoMore) {
  // The program's folder counts: the exercise 31 folders above it is the last one found.
  for (const std::size_t above :
       {trevalo::ukol::kMaxExerciseFolders - 1, trevalo::ukol::kMaxExerciseFolders}) {
    SCOPED_TRACE(above);
    lsp_test::TempDir dir;
    dir.write("ukol.toml", kExercise);
    std::filesystem::create_directories(dir.path() + "/" + nested(above));
    const std::string uri = dir.write(nested(above) + "/p.trv", "x: input 1\n");
    const auto linked = find_exercise(uri, kRead);
    EXPECT_EQ(linked.has_value(), above < trevalo::ukol::kMaxExerciseFolders);
    if (linked) {
      EXPECT_EQ(linked->path, dir.path() + "/ukol.toml");
    }
  }
}

TEST(LinkedExercise, SomethingUnreadableByThatNameIsReportedNotSkipped) {
  lsp_test::TempDir dir;
  dir.write("ukol.toml", kExercise);
  std::filesystem::create_directories(dir.path() + "/sub");
  std::filesystem::create_symlink("chybi.toml", dir.path() + "/sub/ukol.toml");
  const auto linked = find_exercise(dir.write("sub/p.trv", "x: input 1\n"), kRead);
  ASSERT_TRUE(linked.has_value());
  EXPECT_EQ(linked->path, dir.path() + "/sub/ukol.toml");
  EXPECT_EQ(linked->exercise, nullptr);
  ASSERT_EQ(linked->problems.size(), 1U);
  EXPECT_TRUE(linked->problems[0].starts_with(dir.path() + "/sub/ukol.toml: "))
      << linked->problems[0];
}

TEST(LinkedExercise, ReadingDrawsNoRandomCase) {
  lsp_test::TempDir dir;
  dir.write("reseni.trv", "x: input 1\n");
  // A live group at the cap of a million values: linked without drawing one.
  dir.write("ukol.toml",
            "format = \"trevalo-ukol/1\"\nid = \"n\"\nreseni = \"reseni.trv\"\n[[nahodne]]\nnazev "
            "= \"n\"\n"
            "pocet = 10000\nrozsah = [0, 9]\njadra = [100]\nmale_pripady = false\n");
  const std::string uri = dir.write("p.trv", "x: input 1\n");
  auto linked = find_exercise(uri, kRead);
  ASSERT_TRUE(linked.has_value());
  ASSERT_NE(linked->exercise, nullptr) << testing::PrintToString(linked->problems);
  EXPECT_TRUE(linked->exercise->tests[0].cases.empty());
  // One past it, the server says so instead of running out of memory.
  dir.write("ukol.toml",
            "format = \"trevalo-ukol/1\"\nid = \"n\"\nreseni = \"reseni.trv\"\n[[nahodne]]\nnazev "
            "= \"n\"\n"
            "pocet = 1000\nradku = 10\nrozsah = [0, 9]\njadra = [100000]\nmale_pripady = false\n");
  linked = find_exercise(uri, kRead);
  ASSERT_TRUE(linked.has_value());
  EXPECT_EQ(linked->exercise, nullptr);
  EXPECT_EQ(linked->problems,
            (std::vector<std::string>{
                dir.path() + "/ukol.toml:4:1: skupina „n“ má 1000000000 vstupních hodnot (počet "
                             "případů × řádků × jader), nejvýš smí mít 1000000"}));
}

// What is by that name but no regular file, or a loop of links, is named in
// Czech, at once (a FIFO is never waited on).
TEST(LinkedExercise, UnreadableKindsInCzech) {
  const struct {
    const char* kind;
    std::string_view reason;
  } cases[] = {
      {"fifo", "je to roura (FIFO), ne obyčejný soubor"},
      {"loop", "příliš mnoho úrovní symbolických odkazů"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    lsp_test::TempDir dir;
    const std::string path = dir.path() + "/ukol.toml";
    if (std::string_view(c.kind) == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("ukol.toml", path);
    }
    const auto linked = find_exercise(dir.write("p.trv", "x: input 1\n"), kRead);
    ASSERT_TRUE(linked.has_value());
    ASSERT_EQ(linked->problems.size(), 1U);
    EXPECT_EQ(linked->problems[0], path + ": " + std::string(c.reason));
  }
}

}  // namespace
