// The exercise tool's command line: a student's check of a program against
// the public tests, a class graded against every test, freezing the expected
// outcomes, checking an exercise, and the public bundle for the playground.
#pragma once

namespace trevalo::ukol {

namespace exit_status {
inline constexpr int kPassed = 0;       // every test passed (or the command succeeded)
inline constexpr int kFailed = 1;       // some test failed
inline constexpr int kNotGradable = 2;  // the program does not parse (or cannot be read)
inline constexpr int kBadExercise = 3;  // the exercise file or the command line is wrong
}  // namespace exit_status

// Runs the tool on its command line and returns the exit status.
[[nodiscard]] int run_ukol(int argc, char** argv);

}  // namespace trevalo::ukol
