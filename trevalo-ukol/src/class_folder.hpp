// A class folder as a teacher hands it in: every entry directly in it becomes
// one row, a program to grade or a note why nothing is graded. Nothing outside
// the folder is read: links are refused, never followed.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace trevalo::ukol {

// One entry of a class folder.
struct Submission {
  std::filesystem::path path;  // the entry itself
  std::string shown;           // its name as given, fit to show (the `soubor` column)
  // The student's id, unique in the class and fit to show and to name a
  // file; empty for an entry that stands for no student (a hidden file, a
  // file of another kind, a second program of a student).
  std::string student;
  std::filesystem::path program;  // what to grade; empty with a problem
  std::string problem;            // why nothing is graded (Czech); empty when graded
  std::string remark;             // a note beside the points (a collision of names)

  // Whether the row stands for a student (and gets per-student files).
  [[nodiscard]] bool is_student() const noexcept { return !student.empty(); }
};

// A program as students hand it in: editors name them .trv, older ones .txt.
[[nodiscard]] bool is_program_name(const std::filesystem::path& name);

// Every entry directly in `folder`, in the byte order of the names. A
// student is a program file (its name without the extension) or a folder
// holding exactly one program; the first gradable entry of a name is the
// student's, any other gets a note that names it. Ids that would show alike
// (names differing in control characters) get " (2)", " (3)" and a note in
// every such row. An error only when the folder cannot be listed.
[[nodiscard]] std::expected<std::vector<Submission>, std::string> find_submissions(
    const std::filesystem::path& folder);

// Whether `path` (which need not exist) lies in `folder` or below it, links
// resolved, so that a file written there would be found by a later grading.
[[nodiscard]] bool lies_within(const std::filesystem::path& path,
                               const std::filesystem::path& folder);

}  // namespace trevalo::ukol
