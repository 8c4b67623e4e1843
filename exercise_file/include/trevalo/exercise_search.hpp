// Which exercise file a program belongs to: the one rule that `trevalo-ukol
// over` and the language server both follow, so that the editor never links
// an exercise the tool would not grade against.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace trevalo::ukol {

// The name of an exercise file.
inline constexpr std::string_view kExerciseFileName = "ukol.toml";

// How many folders, the program's own included, are searched for ukol.toml.
inline constexpr std::size_t kMaxExerciseFolders = 32;

// The exercise file that `given` names: `given` itself, or ukol.toml in it
// when it is a folder. A folder itself named ukol.toml is the file's place
// (reading it says it is a folder), so the answer given again is the same.
[[nodiscard]] std::filesystem::path exercise_file_path(const std::filesystem::path& given);

// The exercise file of the program at `program`: ukol.toml in the program's
// folder or in the nearest folder above it, at most kMaxExerciseFolders
// folders in all. A folder named ukol.toml is passed over; anything else of
// that name (a file that cannot be read, a FIFO, a broken link) is chosen, so
// that reading it says what is wrong instead of linking an exercise further
// up. The path is absolute; nullopt when there is none.
[[nodiscard]] std::optional<std::filesystem::path> find_exercise_file(
    const std::filesystem::path& program);

}  // namespace trevalo::ukol
