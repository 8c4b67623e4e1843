#include "trevalo/exercise_search.hpp"

#include <system_error>

namespace trevalo::ukol {

std::filesystem::path exercise_file_path(const std::filesystem::path& given) {
  std::error_code ignored;
  if (given.filename() != kExerciseFileName && std::filesystem::is_directory(given, ignored)) {
    return given / kExerciseFileName;
  }
  return given;
}

std::optional<std::filesystem::path> find_exercise_file(const std::filesystem::path& program) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(program, error).lexically_normal();
  if (error) return std::nullopt;
  folder = folder.parent_path();
  for (std::size_t level = 0; level < kMaxExerciseFolders && !folder.empty(); ++level) {
    std::filesystem::path candidate = folder / kExerciseFileName;
    // The link itself tells whether something has that name; where it leads
    // tells whether it is a folder. A folder that cannot be searched holds
    // nothing this search can name.
    const auto entry = std::filesystem::symlink_status(candidate, error);
    if (!error && std::filesystem::exists(entry)) {
      const auto target = std::filesystem::status(candidate, error);
      if (error || !std::filesystem::is_directory(target)) return candidate;
    }
    if (folder == folder.root_path()) break;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

}  // namespace trevalo::ukol
