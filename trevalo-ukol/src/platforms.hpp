// Packages for the grading platforms: everything a teacher uploads to
// Gradescope (the autograder zip), to a PrairieLearn course (the question, its
// tests and the grader image's build files) or to a CodeRunner question (the
// support files and the template), built around the static trevalo-ukol so
// that nothing needs installing where the package runs.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/exercise.hpp"

namespace trevalo::ukol {

enum class Platform : std::uint8_t { Gradescope, PrairieLearn, CodeRunner };

// The name under which the static binary, called with no argument, grades
// the one submission of a PrairieLearn container (the image's entry point).
inline constexpr std::string_view kPrairieLearnEntry = "trevalo-prairielearn";

// Every path a platform wrapper uses starts with this variable's value
// (empty on the platform): /autograder/... and /grade/... can then be tried
// in a temporary folder.
inline constexpr const char* kRootVariable = "TREVALO_KOREN";

// One file of a package: its path inside (with "/"), its bytes, and whether
// it is to be executable.
struct PackageFile {
  std::string path;
  std::string bytes;
  bool executable = false;
};

// The files as a zip archive (stored, no compression, Unix modes 0644 and
// 0755), in the given order.
[[nodiscard]] std::string zip_archive(const std::vector<PackageFile>& files);

// Whether `elf` is an x86-64 ELF executable with no program interpreter and
// no dynamic section: one that runs with nothing else installed.
[[nodiscard]] bool is_static_executable(std::string_view elf);

// The bytes of a static trevalo-ukol for a package: the running program
// when it is static, else `trevalo-ukol-static` beside it or one folder up
// (where the build puts it); a Czech note when there is none.
[[nodiscard]] std::expected<std::string, std::string> static_binary();

// The program in a submission folder as a platform hands it over, whatever
// its name: the folder's only file, else its only .trv or .txt file (below
// it too; hidden files are passed over). A Czech note that says what to
// upload when there is none or more than one, or when it is a link.
[[nodiscard]] std::expected<std::filesystem::path, std::string> submitted_program(
    const std::filesystem::path& folder);

// PrairieLearn's results.json when the grader itself failed with `status`:
// not gradable (the student loses no attempt), with a Czech note.
[[nodiscard]] std::string prairielearn_failure(int status);

// What a package is made of.
struct PackageSource {
  std::filesystem::path exercise_file;       // the ukol.toml
  const Exercise* exercise = nullptr;        // as loaded with every test
  std::vector<std::filesystem::path> files;  // the exercise's own files, relative to its folder
  std::string binary;                        // a static trevalo-ukol
  std::string image;                         // PrairieLearn: the grader image's name
};

// The files of the platform's package (for Gradescope, what goes into the
// zip), or a Czech note why this exercise cannot be packaged for it.
[[nodiscard]] std::expected<std::vector<PackageFile>, std::string> platform_package(
    Platform platform, const PackageSource& source);

}  // namespace trevalo::ukol
