// Exercise files: `ukol.toml` (the public tests, the task, the limits) and
// `ukol.skryte.toml` beside it (the hidden tests, same schema), read into the
// library's exercise model; and freezing, which writes the expected outcomes
// of the reference program back into a file's text without touching the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/exercise.hpp"
#include "trevalo/platform/version.hpp"

namespace trevalo::ukol {

inline constexpr std::string_view kFormat = "trevalo-ukol/1";
inline constexpr std::string_view kToolVersion = "trevalo-ukol " TREVALO_VERSION;

// The largest file an exercise names (its task, reference program, inputs).
inline constexpr std::size_t kMaxNamedFileBytes = std::size_t{256} << 20;

// The largest exercise file (ukol.toml, ukol.skryte.toml) itself.
inline constexpr std::size_t kMaxExerciseFileBytes = std::size_t{16} << 20;

// The most keys and array items one exercise file holds, counted before the
// TOML parser builds its tree (whose nodes cost far more than their text).
inline constexpr std::size_t kMaxItems = 200'000;

// One problem of an exercise file, with the place it was found (line and
// column from 1; 0 when the problem concerns the whole file).
struct FileError {
  std::string path;
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;  // Czech

  // "path:line:column: message" (or "path: message").
  [[nodiscard]] std::string text() const;
};

// The text of the exercise file at `path`: a regular file of UTF-8 text, at
// most kMaxExerciseFileBytes, opened without blocking (a FIFO, a device or a
// folder by that name is refused at once, never read).
[[nodiscard]] std::expected<std::string, FileError> read_exercise_file(
    const std::filesystem::path& path);

// Whether the results written by freezing are read: Skip reads a file as its
// author wrote it (no [[nahodne.pripad]], no expectation of a [[test]]), as
// freezing it anew needs.
enum class Frozen : bool { Read, Skip };

// Reads the text of an exercise file. `path` names it in errors and is the
// folder that `zadani`, `reseni` and `vstup_soubor` are relative to. Tests of
// a hidden file are marked hidden. Every problem is reported, not the first.
// Nothing is generated: a random group is read as its spec (and its frozen
// cases), whatever its size within kMaxGroupCells.
[[nodiscard]] std::expected<Exercise, std::vector<FileError>> read_exercise(
    std::string_view text, const std::filesystem::path& path, bool hidden,
    Frozen frozen = Frozen::Read);

// Which tests to load.
enum class Tests : bool { Public, All };

// The path of the hidden tests beside `path` ("ukol.toml" -> "ukol.skryte.toml").
[[nodiscard]] std::filesystem::path hidden_path(const std::filesystem::path& path);

// Reads `path` (a file, or a folder holding ukol.toml) and, with Tests::All,
// the hidden file beside it when there is one: its tests follow the public
// ones, and its points replace the public file's `skryte_body`.
[[nodiscard]] std::expected<Exercise, std::vector<FileError>> load_exercise(
    const std::filesystem::path& path, Tests tests, Frozen frozen = Frozen::Read);

// The exercise's own files, relative to its folder: the exercise file, the
// hidden tests when there are any, and every file its keys name (`zadani`,
// `reseni` when it is there, `vstup_soubor`), each once, for copying an
// exercise whole. The exercise must load (load_exercise with Tests::All).
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::vector<FileError>>
exercise_files(const std::filesystem::path& path);

// What freezing writes into one file: for each of its tests in file order,
// the settled test (a [[test]] its case's outcome, a seeded [[nahodne]] group
// the cases drawn from its seed with the reference's outcomes, drawn one at
// a time); and for the public file the points of the hidden tests.
struct FreezeData {
  const Exercise* exercise = nullptr;  // settled; its reference gives the groups' outcomes
  std::vector<const ExerciseTest*> tests;
  std::optional<std::uint32_t> hidden_points;
};

// The text of an exercise file with the expected outcomes (and the cases of
// random groups) written in, replacing earlier ones, and the tool version in
// `zmrazeno`. Comments and everything else stay as they were; a test written
// as an inline table keeps that form. Random groups without a seed are left
// live. A result longer than the exercise-file limit is an error.
[[nodiscard]] std::expected<std::string, std::vector<FileError>> freeze_text(
    std::string_view text, const std::filesystem::path& path, const FreezeData& data);

// `value` as a TOML basic string, quotes included.
[[nodiscard]] std::string toml_string(std::string_view value);

}  // namespace trevalo::ukol
