// The public bundle of an exercise: the JSON that `trevalo-ukol balicek`
// writes for the playground (the task, the limits and the public tests with
// their expected outcomes, never hidden tests or the reference program), and
// its reader, which the page's module uses. One list of fields for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "trevalo/exercise.hpp"

namespace trevalo::ukol {

inline constexpr std::string_view kBundleFormat = "trevalo-ukol-balicek/1";

// Why a bundle cannot be written or read.
struct BundleError {
  enum class Kind : std::uint8_t {
    NotFrozen,  // writing: a case without an expected outcome
    NotJson,
    NotABundle,  // no "format" of a bundle
    BadField,    // a field missing or of the wrong kind
    TooLarge,    // past a cap; subject: which
  };
  Kind kind;
  std::string subject{};  // NotFrozen: the test's name; BadField: the field's name

  // The Czech message, without prefix.
  [[nodiscard]] std::string message() const;
  friend bool operator==(const BundleError&, const BundleError&) = default;
};

// The bundle of the public tests of `exercise` (every case settled), written
// by `tool` ("trevalo-ukol 1.2.3"), as indented JSON with a final line feed.
[[nodiscard]] std::expected<std::string, BundleError> write_bundle(const Exercise& exercise,
                                                                   std::string_view tool);

// The largest bundle read: a task of some megabytes and tests within the
// exercise file's caps.
inline constexpr std::size_t kMaxBundleBytes = std::size_t{64} << 20;

// The exercise a bundle holds: every field checked, every test public; within
// the exercise file's caps (the tests, the work of a case), whatever wrote it.
[[nodiscard]] std::expected<Exercise, BundleError> read_bundle(std::string_view json);

}  // namespace trevalo::ukol
