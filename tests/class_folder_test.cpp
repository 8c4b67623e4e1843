#include "class_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using trevalo::ukol::find_submissions;
using trevalo::ukol::lies_within;
using trevalo::ukol::Submission;

class ClassFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("trevalo-class-folder-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "trida");
    // A file outside the class that no submission may reach.
    write(root_ / "reseni.trv", "tajne: const 42\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path in_class(std::string_view name) const { return root_ / "trida" / name; }
  std::vector<Submission> scan() const {
    auto found = find_submissions(root_ / "trida");
    EXPECT_TRUE(found.has_value());
    return found.value_or(std::vector<Submission>{});
  }

  fs::path root_;
};

// Each entry: its row's student id, whether a program is graded, the start of its note.
struct Row {
  std::string shown;
  std::string student;
  bool graded;
  std::string problem_start;
  std::string remark_start;
};

void expect_rows(const std::vector<Submission>& found, const std::vector<Row>& rows) {
  ASSERT_EQ(found.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k].shown);
    EXPECT_EQ(found[k].shown, rows[k].shown);
    EXPECT_EQ(found[k].student, rows[k].student);
    EXPECT_EQ(!found[k].program.empty(), rows[k].graded);
    EXPECT_EQ(found[k].problem.empty(), rows[k].graded);
    EXPECT_TRUE(found[k].problem.starts_with(rows[k].problem_start)) << found[k].problem;
    EXPECT_TRUE(found[k].remark.starts_with(rows[k].remark_start)) << found[k].remark;
  }
}

TEST_F(ClassFolder, EveryEntryGetsOneRow) {
  write(in_class("spravne.trv"), "x: input 1\n");
  write(in_class(".skryty.trv"), "x: input 1\n");
  write(in_class("odevzdani.py"), "print(1)\n");
  fs::create_directory(in_class("prazdna"));
  fs::create_directory(in_class("dva"));
  write(in_class("dva/a.trv"), "x: input 1\n");
  write(in_class("dva/b.txt"), "x: input 1\n");
  fs::create_directory(in_class(".git"));
  expect_rows(scan(), {
                          {".git", "", false, "skrytá složka", ""},
                          {".skryty.trv", "", false, "skrytý soubor", ""},
                          {"dva", "dva", false, "ve složce je víc programů", ""},
                          {"odevzdani.py", "", false, "není program", ""},
                          {"prazdna", "prazdna", false, "ve složce není žádný program", ""},
                          {"spravne.trv", "spravne", true, "", ""},
                      });
}

TEST_F(ClassFolder, OneStudentWithSeveralProgramsIsGradedOnceAndToldInEveryRow) {
  write(in_class("novak.trv"), "x: input 1\n");
  write(in_class("novak.txt"), "x: input 1\n");
  fs::create_directory(in_class("novak"));
  // The folder comes first by name, but holds nothing to grade.
  expect_rows(scan(), {
                          {"novak", "", false,
                           "další odevzdání studenta „novak“, nehodnotí se (hodnotí se "
                           "„novak.trv“); ve složce není",
                           ""},
                          {"novak.trv", "novak", true, "",
                           "student odevzdal víckrát, nehodnoceno: „novak“, „novak.txt“"},
                          {"novak.txt", "", false, "další odevzdání studenta „novak“", ""},
                      });
}

TEST_F(ClassFolder, NamesShownAlikeStayDifferentStudents) {
  // A control character and its stand-in, written out, look the same.
  write(in_class("a\x01"
                 "b.trv"),
        "x: input 1\n");
  write(in_class("a\u2401b.trv"), "x: input 1\n");
  write(in_class("a\u2401b (2).trv"), "x: input 1\n");
  const auto found = scan();
  ASSERT_EQ(found.size(), 3U);
  std::set<std::string> ids;
  for (const Submission& submission : found) {
    EXPECT_TRUE(submission.problem.empty());
    ids.insert(submission.student);
  }
  EXPECT_EQ(ids, (std::set<std::string>{"a\u2401b", "a\u2401b (2)", "a\u2401b (3)"}));
  for (const Submission& submission : found) {
    if (submission.student == "a\u2401b (2)" && submission.shown == "a\u2401b (2).trv") continue;
    EXPECT_TRUE(submission.remark.starts_with("jména studentů se zobrazují stejně"))
        << submission.student;
  }
}

TEST_F(ClassFolder, LinksAreRefusedNeverFollowed) {
  fs::create_symlink(root_ / "reseni.trv", in_class("zlodej.trv"));
  fs::create_symlink(root_, in_class("slozka"));
  fs::create_symlink(root_ / "reseni.trv", in_class("heslo"));
  fs::create_directory(in_class("odkazy"));
  fs::create_symlink(root_ / "reseni.trv", in_class("odkazy/p.trv"));
  write(in_class("odkazy/vlastni.trv"), "x: input 1\n");
  expect_rows(scan(), {
                          {"heslo", "", false, "odkaz (symbolický) se nehodnotí", ""},
                          {"odkazy", "odkazy", false, "program „p.trv“ ve složce je odkaz", ""},
                          {"slozka", "slozka", false, "odkaz (symbolický) se nehodnotí", ""},
                          {"zlodej.trv", "zlodej", false, "odkaz (symbolický) se nehodnotí", ""},
                      });
}

TEST_F(ClassFolder, OutputsInsideTheFolderAreTold) {
  const fs::path folder = root_ / "trida";
  fs::create_symlink(folder, root_ / "odkaz-na-tridu");
  const struct {
    fs::path path;
    bool inside;
  } cases[] = {
      {folder / "body.csv", true},
      {folder / "json" / "novy" / "x.json", true},
      {root_ / "trida" / ".." / "trida" / "b.csv", true},
      {root_ / "odkaz-na-tridu" / "b.csv", true},
      {folder, true},
      {root_ / "body.csv", false},
      {root_ / "trida-2" / "body.csv", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(lies_within(c.path, folder), c.inside);
  }
}

}  // namespace
