#include "trevalo/exercise_bundle.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

namespace trevalo::ukol {
namespace {

using nlohmann::ordered_json;

// The fields, named once for the writer and the reader.
namespace field {
constexpr const char* kFormat = "format";
constexpr const char* kTool = "nastroj";
constexpr const char* kId = "id";
constexpr const char* kVersion = "verze";
constexpr const char* kTitle = "nazev";
constexpr const char* kTask = "zadani";
constexpr const char* kMaxInstructions = "max_instrukci";
constexpr const char* kMaxMoves = "max_presunu";
constexpr const char* kLimitPoints = "body_za_limity";
constexpr const char* kWorkCap = "max_prace";
constexpr const char* kHiddenPoints = "skryte_body";
constexpr const char* kHints = "napovedy";
constexpr const char* kTests = "testy";
// Of a test.
constexpr const char* kName = "nazev";
constexpr const char* kPoints = "body";
constexpr const char* kCases = "pripady";
// Of a case.
constexpr const char* kInput = "vstup";
constexpr const char* kCores = "jadra";
constexpr const char* kExpected = "ocekavano";
// Of an expected outcome.
constexpr const char* kKind = "druh";
constexpr const char* kText = "text";
constexpr const char* kStatus = "kod";
constexpr const char* kLine = "radek";
constexpr const char* kFailure = "chyba";
}  // namespace field

ordered_json optional_count(const std::optional<std::size_t>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Reading: each getter gives nullopt for a missing field or one of another
// kind, and the reader names the field.
class Reader {
 public:
  std::optional<BundleError> error;

  const ordered_json* member(const ordered_json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) {
      fail(name);
      return nullptr;
    }
    return &*found;
  }
  std::optional<std::string> text(const ordered_json& object, const char* name) {
    const ordered_json* value = member(object, name);
    if (value == nullptr || !value->is_string()) {
      fail(name);
      return std::nullopt;
    }
    return value->get<std::string>();
  }
  // An integer in [low, high].
  std::optional<std::int64_t> integer(const ordered_json& object, const char* name,
                                      std::int64_t low, std::int64_t high) {
    const ordered_json* value = member(object, name);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) {
      const auto number = value->get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(high) && static_cast<std::int64_t>(number) >= low) {
        return static_cast<std::int64_t>(number);
      }
    } else if (value->is_number_integer()) {
      const auto number = value->get<std::int64_t>();
      if (number >= low && number <= high) return number;
    }
    fail(name);
    return std::nullopt;
  }
  // A count, or null for none; nullopt (with the error) when it is neither.
  std::optional<std::optional<std::uint64_t>> optional_count(const ordered_json& object,
                                                             const char* name) {
    const ordered_json* value = member(object, name);
    if (value == nullptr) return std::nullopt;
    if (value->is_null()) return std::optional<std::uint64_t>();
    if (value->is_number_unsigned())
      return std::optional<std::uint64_t>(value->get<std::uint64_t>());
    fail(name);
    return std::nullopt;
  }
  const ordered_json* array(const ordered_json& object, const char* name) {
    const ordered_json* value = member(object, name);
    if (value == nullptr || value->is_array()) return value;
    fail(name);
    return nullptr;
  }

 private:
  void fail(const char* name) {
    if (!error) error = BundleError{.kind = BundleError::Kind::BadField, .subject = name};
  }
};

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMaxPoints = std::numeric_limits<std::uint32_t>::max();

std::optional<TestCase> read_case(Reader& reader, const ordered_json& value) {
  if (!value.is_object()) return std::nullopt;
  auto input = reader.text(value, field::kInput);
  auto cores = reader.optional_count(value, field::kCores);
  const ordered_json* expected = reader.member(value, field::kExpected);
  if (!input || !cores || expected == nullptr || !expected->is_object()) return std::nullopt;
  auto kind = reader.text(*expected, field::kKind);
  auto text = reader.text(*expected, field::kText);
  if (!kind || !text || (*kind != field::kLine && *kind != field::kFailure)) return std::nullopt;
  Outcome outcome{.kind = *kind == field::kLine ? Outcome::Kind::Line : Outcome::Kind::Failure,
                  .text = std::move(*text),
                  .status = 0};
  if (expected->contains(field::kStatus)) {
    const auto status = reader.integer(*expected, field::kStatus, 0, 255);
    if (!status) return std::nullopt;
    outcome.status = static_cast<int>(*status);
  }
  // An expected failure is matched by its errors, as in the exercise file.
  if (outcome.kind == Outcome::Kind::Failure)
    outcome = expected_failure(outcome.text, outcome.status);
  return TestCase{.input = {.text = std::move(*input), .cores = *cores},
                  .expected = std::move(outcome)};
}

std::optional<ExerciseTest> read_test(Reader& reader, const ordered_json& value) {
  if (!value.is_object()) return std::nullopt;
  auto name = reader.text(value, field::kName);
  auto points = reader.integer(value, field::kPoints, 0, kMaxPoints);
  const ordered_json* cases = reader.array(value, field::kCases);
  if (!name || !points || cases == nullptr) return std::nullopt;
  ExerciseTest test;
  test.name = std::move(*name);
  test.points = static_cast<std::uint32_t>(*points);
  for (const ordered_json& item : *cases) {
    auto test_case = read_case(reader, item);
    if (!test_case) return std::nullopt;
    test.cases.push_back(std::move(*test_case));
  }
  return test;
}

}  // namespace

std::string BundleError::message() const {
  switch (kind) {
    case Kind::NotFrozen:
      return "test „" + subject + "“ není zmrazený; spusťte „trevalo-ukol zmraz“";
    case Kind::NotJson:
      return "balíček úkolu není platný JSON";
    case Kind::NotABundle:
      return "soubor není balíček úkolu (očekáván formát " + std::string(kBundleFormat) + ")";
    case Kind::BadField:
      return "balíček úkolu má neplatný nebo chybějící údaj „" + subject + "“";
    case Kind::TooLarge:
      return "balíček úkolu je příliš velký: " + subject;
  }
  return {};
}

std::expected<std::string, BundleError> write_bundle(const Exercise& exercise,
                                                     std::string_view tool) {
  ordered_json tests = ordered_json::array();
  for (const ExerciseTest& test : exercise.tests) {
    ordered_json cases = ordered_json::array();
    for (const TestCase& test_case : test.cases) {
      if (!test_case.expected) {
        return std::unexpected(
            BundleError{.kind = BundleError::Kind::NotFrozen, .subject = test.name});
      }
      const Outcome& outcome = *test_case.expected;
      const bool line = outcome.kind == Outcome::Kind::Line;
      ordered_json expected = {{field::kKind, line ? field::kLine : field::kFailure},
                               {field::kText, outcome.text}};
      if (!line) expected[field::kStatus] = outcome.status;
      cases.push_back({{field::kInput, test_case.input.text},
                       {field::kCores, test_case.input.cores ? ordered_json(*test_case.input.cores)
                                                             : ordered_json(nullptr)},
                       {field::kExpected, std::move(expected)}});
    }
    tests.push_back({{field::kName, test.name},
                     {field::kPoints, test.points},
                     {field::kCases, std::move(cases)}});
  }
  const ordered_json bundle = {{field::kFormat, kBundleFormat},
                               {field::kTool, tool},
                               {field::kId, exercise.id},
                               {field::kVersion, exercise.version},
                               {field::kTitle, exercise.title},
                               {field::kTask, exercise.task},
                               {field::kMaxInstructions, optional_count(exercise.max_instructions)},
                               {field::kMaxMoves, optional_count(exercise.max_moves)},
                               {field::kLimitPoints, exercise.limit_points},
                               {field::kWorkCap, exercise.work_cap},
                               {field::kHiddenPoints, exercise.unseen_hidden_points},
                               {field::kHints, exercise.hints},
                               {field::kTests, std::move(tests)}};
  return bundle.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

std::expected<Exercise, BundleError> read_bundle(std::string_view json) {
  if (json.size() > kMaxBundleBytes) {
    return std::unexpected(
        BundleError{.kind = BundleError::Kind::TooLarge,
                    .subject = "víc než " + std::to_string(kMaxBundleBytes >> 20) + " MiB"});
  }
  const ordered_json bundle = ordered_json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (bundle.is_discarded())
    return std::unexpected(BundleError{.kind = BundleError::Kind::NotJson});
  const auto format = bundle.is_object() ? bundle.find(field::kFormat) : bundle.end();
  if (!bundle.is_object() || format == bundle.end() || *format != kBundleFormat) {
    return std::unexpected(BundleError{.kind = BundleError::Kind::NotABundle});
  }
  Reader reader;
  Exercise exercise;
  auto id = reader.text(bundle, field::kId);
  auto version =
      reader.integer(bundle, field::kVersion, std::numeric_limits<std::int64_t>::min(), kMaxCount);
  auto title = reader.text(bundle, field::kTitle);
  auto task = reader.text(bundle, field::kTask);
  auto max_instructions = reader.optional_count(bundle, field::kMaxInstructions);
  auto max_moves = reader.optional_count(bundle, field::kMaxMoves);
  auto limit_points = reader.integer(bundle, field::kLimitPoints, 0, kMaxPoints);
  auto work_cap =
      reader.integer(bundle, field::kWorkCap, 1, static_cast<std::int64_t>(kMaxWorkCap));
  auto hidden_points = reader.integer(bundle, field::kHiddenPoints, 0, kMaxPoints);
  const ordered_json* tests = reader.array(bundle, field::kTests);
  if (id && id->empty())
    reader.error = BundleError{.kind = BundleError::Kind::BadField, .subject = field::kId};
  if (reader.error) return std::unexpected(std::move(*reader.error));
  const auto size_of = [](std::uint64_t value) {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::size_t>::max()));
  };
  exercise.id = std::move(*id);
  exercise.version = *version;
  exercise.title = std::move(*title);
  exercise.task = std::move(*task);
  if (*max_instructions) exercise.max_instructions = size_of(**max_instructions);
  if (*max_moves) exercise.max_moves = size_of(**max_moves);
  exercise.limit_points = static_cast<std::uint32_t>(*limit_points);
  exercise.work_cap = static_cast<std::uint64_t>(*work_cap);
  exercise.unseen_hidden_points = static_cast<std::uint32_t>(*hidden_points);
  // Bundles written before hints existed have none.
  if (bundle.contains(field::kHints)) {
    const ordered_json* hints = reader.array(bundle, field::kHints);
    if (hints == nullptr) return std::unexpected(std::move(*reader.error));
    for (const ordered_json& hint : *hints) {
      if (!hint.is_string())
        return std::unexpected(
            BundleError{.kind = BundleError::Kind::BadField, .subject = field::kHints});
      exercise.hints.push_back(hint.get<std::string>());
    }
  }
  if (tests->size() > kMaxTests) {
    return std::unexpected(BundleError{
        .kind = BundleError::Kind::TooLarge,
        .subject =
            std::to_string(tests->size()) + " testů, nejvýš smí mít " + std::to_string(kMaxTests)});
  }
  for (const ordered_json& item : *tests) {
    auto test = read_test(reader, item);
    if (!test) {
      return std::unexpected(reader.error.value_or(
          BundleError{.kind = BundleError::Kind::BadField, .subject = field::kTests}));
    }
    exercise.tests.push_back(std::move(*test));
  }
  return exercise;
}

}  // namespace trevalo::ukol
