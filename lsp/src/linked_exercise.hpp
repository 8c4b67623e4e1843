// The exercise a program belongs to: `ukol.toml` beside it or in a folder
// above it, read with its public tests only (the hidden ones live in another
// file, which the server never opens), and the input the program's live
// values come from when it has no input file of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document.hpp"
#include "live_input.hpp"
#include "trevalo/exercise.hpp"

namespace trevalo::lsp {

// How many folders, the program's own included, are looked at for ukol.toml.
inline constexpr std::size_t kMaxExerciseFolders = 32;

struct LinkedExercise {
  std::string path;  // of ukol.toml
  // Its public tests with their expected outcomes; null when the file cannot
  // be used, and then `problems` says why ("path:line:column: message").
  std::shared_ptr<const Exercise> exercise;
  std::vector<std::string> problems;
  // The input of the first public case whose input reads (rows null when
  // there is none).
  LiveInput input;
};

// Looks for ukol.toml from the folder of the program at `uri` upwards
// (regular files only, read through `read_file`) and reads the first one
// found; nullopt when there is none.
[[nodiscard]] std::optional<LinkedExercise> find_exercise(std::string_view uri,
                                                          const ReadFile& read_file);

}  // namespace trevalo::lsp
