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

// The exercise of the program at `uri`, found as `trevalo-ukol over` finds it
// and read through `read_file`; nullopt when there is none.
[[nodiscard]] std::optional<LinkedExercise> find_exercise(std::string_view uri,
                                                          const ReadFile& read_file);

}  // namespace trevalo::lsp
