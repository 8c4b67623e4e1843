#include "linked_exercise.hpp"

#include <filesystem>
#include <utility>

#include "trevalo/exercise_check.hpp"
#include "trevalo/exercise_file.hpp"
#include "trevalo/exercise_search.hpp"
#include "trevalo/input.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo::lsp {
namespace {

// The seed of random groups that the file leaves live (the editor shows the
// same cases on every check).
constexpr std::uint64_t kEditorSeed = 1;

// The input of the first public case whose input reads.
LiveInput first_input(const Exercise& exercise) {
  LiveInput out;
  for (const ExerciseTest& test : exercise.tests) {
    if (test.hidden) continue;
    for (const TestCase& test_case : test.cases) {
      if (!unicode::is_valid_utf8(test_case.input.text)) continue;
      const auto cores = test_case.input.cores;
      auto rows = parse_input(
          test_case.input.text,
          cores ? std::optional<std::size_t>(static_cast<std::size_t>(*cores)) : std::nullopt);
      if (!rows) continue;
      out.rows = std::make_shared<const InputRows>(std::move(*rows));
      return out;
    }
  }
  return out;
}

LinkedExercise read_linked(std::string path, std::string_view text) {
  LinkedExercise out{.path = std::move(path), .exercise = nullptr, .problems = {}, .input = {}};
  auto exercise = ukol::read_exercise(text, out.path, /*hidden=*/false);
  if (!exercise) {
    for (const ukol::FileError& error : exercise.error()) out.problems.push_back(error.text());
    return out;
  }
  if (auto settled = settle(*exercise, kEditorSeed); !settled) {
    out.problems.push_back(out.path + ": " + settled.error().message());
    return out;
  }
  // The input is taken before the exercise is moved from on the next line.
  out.input = first_input(*exercise);
  out.exercise = std::make_shared<const Exercise>(std::move(*exercise));
  return out;
}

}  // namespace

std::optional<LinkedExercise> find_exercise(std::string_view uri, const ReadFile& read_file) {
  const auto program = path_of_uri(uri);
  if (!program || !read_file) return std::nullopt;
  auto found = ukol::find_exercise_file(*program);
  if (!found) return std::nullopt;
  std::string path = found->string();
  auto text = read_file(path);
  if (text) return read_linked(std::move(path), *text);
  // Something by that name that cannot be read (a FIFO, no permission, too large).
  LinkedExercise faulty{.path = path, .exercise = nullptr, .problems = {}, .input = {}};
  faulty.problems.push_back(path + ": " + io::describe_io_error(text.error()));
  return faulty;
}

}  // namespace trevalo::lsp
