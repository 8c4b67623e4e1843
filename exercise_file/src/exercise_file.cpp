#include "trevalo/exercise_file.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "toml_errors.hpp"
#include "toml_guard.hpp"
#include "trevalo/exercise_check.hpp"
#include "trevalo/exercise_search.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/text.hpp"

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace trevalo::ukol {

std::string FileError::text() const {
  std::string out = path;
  if (line > 0) out += ":" + std::to_string(line) + ":" + std::to_string(column);
  return out + ": " + message;
}

std::string toml_string(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          static constexpr char kHex[] = "0123456789ABCDEF";
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

namespace {

// Collects the problems of one file.
class Problems {
 public:
  Problems(std::vector<FileError>& out, std::string path) : out_(out), path_(std::move(path)) {}

  void at(const toml::source_region& where, std::string message) {
    out_.push_back(FileError{.path = path_,
                             .line = where.begin.line,
                             .column = where.begin.column,
                             .message = std::move(message)});
  }
  void at(std::size_t line, std::size_t column, std::string message) {
    out_.push_back(
        FileError{.path = path_, .line = line, .column = column, .message = std::move(message)});
  }
  void whole(std::string message) {
    out_.push_back(FileError{.path = path_, .line = 0, .column = 0, .message = std::move(message)});
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  // What the files the exercise names may still hold together: one file at
  // the limit is fine, a thousand tests naming it are not.
  [[nodiscard]] std::size_t named_bytes_left() const { return named_left_; }
  void named_bytes_read(std::size_t bytes) { named_left_ -= std::min(bytes, named_left_); }

 private:
  std::vector<FileError>& out_;
  std::string path_;
  std::size_t named_left_ = kMaxNamedFileBytes;
};

std::string in_quotes(std::string_view text) {
  return "„" + text::to_lossy_utf8(text) + "“";
}

// Typed views of values, each reporting a wrong type.
std::optional<std::string> get_string(const toml::node& node, std::string_view key,
                                      Problems& problems) {
  if (const auto* value = node.as_string()) return value->get();
  problems.at(node.source(), "klíč " + in_quotes(key) + " má být text");
  return std::nullopt;
}

std::optional<std::int64_t> get_int(const toml::node& node, std::string_view key,
                                    Problems& problems, std::int64_t low, std::int64_t high) {
  const auto* value = node.as_integer();
  if (value == nullptr) {
    problems.at(node.source(), "klíč " + in_quotes(key) + " má být celé číslo");
    return std::nullopt;
  }
  const std::int64_t number = value->get();
  if (number < low || number > high) {
    problems.at(node.source(), "klíč " + in_quotes(key) + " má být celé číslo od " +
                                   std::to_string(low) + " do " + std::to_string(high));
    return std::nullopt;
  }
  return number;
}

constexpr std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMaxPoints = 1'000'000;
constexpr std::int64_t kMaxCases = 10'000;

// Whether the file `name` of key `key` stays in the exercise's folder: a
// relative path, no ".." out of the folder, and no link that leads out of it
// (an exercise handed from teacher to teacher must not put a file of the
// machine into a public bundle).
bool stays_inside(const std::filesystem::path& base, const std::string& name, std::string_view key,
                  const toml::node& node, Problems& problems) {
  const std::filesystem::path given(name);
  const std::filesystem::path normal = given.lexically_normal();
  const bool outside =
      given.has_root_path() || name.empty() || (!normal.empty() && *normal.begin() == "..");
  if (outside) {
    problems.at(node.source(), "klíč " + in_quotes(key) + ": cesta " + in_quotes(name) +
                                   " musí vést do složky úkolu (relativní, bez „..“ ven z ní)");
    return false;
  }
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(
      std::filesystem::absolute(base, error).parent_path(), error);
  const std::filesystem::path target = std::filesystem::weakly_canonical(folder / normal, error);
  if (error) return true;  // reading it says what is wrong
  const auto [in_folder, in_target] = std::ranges::mismatch(folder, target);
  if (in_folder != folder.end()) {
    problems.at(node.source(), "klíč " + in_quotes(key) + ": soubor " + in_quotes(name) +
                                   " je odkaz ven ze složky úkolu; uložte ho do složky samotný");
    return false;
  }
  return true;
}

// Reads a file named in the exercise, relative to the exercise's folder: a
// regular file only, opened without blocking (a FIFO by that name must not
// stop a check, nor the language server that reads the exercise).
std::optional<std::string> read_beside(const std::filesystem::path& base, const std::string& name,
                                       std::string_view key, const toml::node& node,
                                       Problems& problems) {
  if (!stays_inside(base, name, key, node, problems)) return std::nullopt;
  const std::filesystem::path path = base.parent_path() / name;
  const io::ReadOptions options{
      .utf8 = true, .regular_only = true, .max_bytes = problems.named_bytes_left()};
  auto text = io::read_file(path.string(), options);
  if (!text) {
    const bool budget =
        text.error() == std::errc::file_too_large && options.max_bytes < kMaxNamedFileBytes;
    problems.at(node.source(),
                "nepodařilo se přečíst " + in_quotes(path.string()) + ": " +
                    (budget ? "soubory, které úkol jmenuje, mají dohromady víc než " +
                                  std::to_string(kMaxNamedFileBytes >> 20) + " MiB"
                            : io::describe_read_error(text.error(), options)));
    return std::nullopt;
  }
  problems.named_bytes_read(text->size());
  return std::move(*text);
}

// Reads `ocekavano`, or `chyba` with `kod`, of a test or a frozen case.
std::optional<Outcome> read_expectation(const toml::table& table, Problems& problems) {
  const toml::node* line = table.get("ocekavano");
  const toml::node* failure = table.get("chyba");
  const toml::node* status = table.get("kod");
  if (line != nullptr && failure != nullptr) {
    problems.at(failure->source(), "test smí mít jen jeden z klíčů „ocekavano“ a „chyba“");
    return std::nullopt;
  }
  if (status != nullptr && failure == nullptr) {
    problems.at(status->source(), "klíč „kod“ patří jen k testu s klíčem „chyba“");
  }
  if (line != nullptr) {
    auto text = get_string(*line, "ocekavano", problems);
    if (!text) return std::nullopt;
    return Outcome{.kind = Outcome::Kind::Line, .text = normalize_line(*text), .status = 0};
  }
  if (failure != nullptr) {
    auto text = get_string(*failure, "chyba", problems);
    std::optional<std::int64_t> code = 0;
    if (status != nullptr) code = get_int(*status, "kod", problems, 1, 2);
    if (!text || !code) return std::nullopt;
    return expected_failure(*text, static_cast<int>(*code));
  }
  return std::nullopt;
}

void check_keys(const toml::table& table, std::initializer_list<std::string_view> known,
                Problems& problems, std::string_view where) {
  for (auto&& [key, node] : table) {
    if (std::ranges::find(known, key.str()) == known.end()) {
      problems.at(key.source(), "neznámý klíč " + in_quotes(key.str()) + std::string(where));
    }
  }
}

std::optional<TestInput> read_input(const toml::table& table, const std::filesystem::path& path,
                                    Problems& problems, bool required) {
  TestInput input;
  const toml::node* text = table.get("vstup");
  const toml::node* file = table.get("vstup_soubor");
  const toml::node* cores = table.get("jadra");
  bool ok = true;
  if (text != nullptr && file != nullptr) {
    problems.at(file->source(), "test smí mít jen jeden z klíčů „vstup“ a „vstup_soubor“");
    ok = false;
  }
  if (text != nullptr) {
    if (auto value = get_string(*text, "vstup", problems))
      input.text = std::move(*value);
    else
      ok = false;
  } else if (file != nullptr) {
    auto name = get_string(*file, "vstup_soubor", problems);
    std::optional<std::string> read;
    if (name) read = read_beside(path, *name, "vstup_soubor", *file, problems);
    if (read)
      input.text = std::move(*read);
    else
      ok = false;
  }
  if (cores != nullptr) {
    if (auto value = get_int(*cores, "jadra", problems, 0, kMaxInt)) {
      input.cores = static_cast<std::uint64_t>(*value);
    } else {
      ok = false;
    }
  }
  if (required && text == nullptr && file == nullptr && cores == nullptr) {
    problems.at(table.source(), "test potřebuje vstup: klíč „vstup“, „vstup_soubor“ nebo „jadra“");
    ok = false;
  }
  if (!ok) return std::nullopt;
  return input;
}

std::string read_name(const toml::table& table, Problems& problems) {
  const toml::node* name = table.get("nazev");
  if (name == nullptr) {
    problems.at(table.source(), "test nemá název (klíč „nazev“)");
    return {};
  }
  return get_string(*name, "nazev", problems).value_or("");
}

std::uint32_t read_points(const toml::table& table, Problems& problems) {
  const toml::node* points = table.get("body");
  if (points == nullptr) return 1;
  return static_cast<std::uint32_t>(get_int(*points, "body", problems, 0, kMaxPoints).value_or(0));
}

std::optional<ExerciseTest> read_test(const toml::table& table, const std::filesystem::path& path,
                                      Problems& problems, bool hidden, Frozen frozen) {
  check_keys(table,
             {"nazev", "body", "vstup", "vstup_soubor", "jadra", "ocekavano", "chyba", "kod"},
             problems, " v [[test]]");
  ExerciseTest test{.name = read_name(table, problems),
                    .points = read_points(table, problems),
                    .hidden = hidden,
                    .cases = {},
                    .random = std::nullopt};
  auto input = read_input(table, path, problems, true);
  std::optional<Outcome> expected;
  if (frozen == Frozen::Read) expected = read_expectation(table, problems);
  if (!input) return std::nullopt;
  test.cases.push_back(TestCase{.input = std::move(*input), .expected = std::move(expected)});
  return test;
}

std::optional<ExerciseTest> read_random(const toml::table& table, const std::filesystem::path& path,
                                        Problems& problems, bool hidden, Frozen frozen) {
  check_keys(
      table,
      {"nazev", "body", "pocet", "seed", "radku", "rozsah", "jadra", "male_pripady", "pripad"},
      problems, " v [[nahodne]]");
  ExerciseTest test{.name = read_name(table, problems),
                    .points = read_points(table, problems),
                    .hidden = hidden,
                    .cases = {},
                    .random = RandomSpec{}};
  RandomSpec& spec = *test.random;
  bool ok = true;
  const auto require = [&](std::string_view key) -> const toml::node* {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
      problems.at(table.source(), "v [[nahodne]] chybí klíč " + in_quotes(key));
      ok = false;
    }
    return node;
  };
  if (const auto* count = require("pocet")) {
    if (auto value = get_int(*count, "pocet", problems, 1, kMaxCases))
      spec.count = static_cast<std::size_t>(*value);
    else
      ok = false;
  }
  if (const auto* seed = table.get("seed")) {
    if (auto value = get_int(*seed, "seed", problems, 0, kMaxInt))
      spec.seed = static_cast<std::uint64_t>(*value);
    else
      ok = false;
  }
  if (const auto* rows = table.get("radku")) {
    if (auto value = get_int(*rows, "radku", problems, 0, 1000))
      spec.rows = static_cast<std::size_t>(*value);
    else
      ok = false;
  }
  // A public group also gets the ladder of small cases, unless the teacher
  // turns it off; a hidden one only when asked for.
  spec.ladder = !hidden;
  if (const auto* ladder = table.get("male_pripady")) {
    if (const auto* value = ladder->as_boolean()) {
      spec.ladder = value->get();
    } else {
      problems.at(ladder->source(), "klíč „male_pripady“ má být true nebo false");
      ok = false;
    }
  }
  if (const auto* range = require("rozsah")) {
    const auto* array = range->as_array();
    if (array == nullptr || array->size() != 2 || !(*array)[0].is_integer() ||
        !(*array)[1].is_integer() ||
        (*array)[0].as_integer()->get() > (*array)[1].as_integer()->get()) {
      problems.at(range->source(), "klíč „rozsah“ má být dvojice celých čísel [od, do], od <= do");
      ok = false;
    } else {
      spec.low = (*array)[0].as_integer()->get();
      spec.high = (*array)[1].as_integer()->get();
    }
  }
  if (const auto* cores = require("jadra")) {
    const auto* array = cores->as_array();
    if (array == nullptr || array->empty()) {
      problems.at(cores->source(), "klíč „jadra“ má být neprázdný seznam počtů jader");
      ok = false;
    } else {
      for (const toml::node& item : *array) {
        if (auto value = get_int(item, "jadra", problems, 0, kMaxInt)) {
          spec.cores.push_back(static_cast<std::uint64_t>(*value));
        } else {
          ok = false;
        }
      }
    }
  }
  if (ok && cells_of(spec) > kMaxGroupCells) {
    // Each check draws them all, and freezing writes them out.
    const std::uint64_t cells = cells_of(spec);
    problems.at(table.source(),
                "skupina „" + text::to_lossy_utf8(test.name) + "“ má " +
                    (cells == std::numeric_limits<std::uint64_t>::max() ? std::string("přes 10^19")
                                                                        : std::to_string(cells)) +
                    " vstupních hodnot (počet případů × řádků × jader), nejvýš smí mít " +
                    std::to_string(kMaxGroupCells));
    ok = false;
  }
  if (const toml::node* cases = table.get("pripad"); cases != nullptr && !table.contains("seed")) {
    // A live group is drawn afresh at every grading; frozen cases would hide that.
    problems.at(
        cases->source(),
        "zmrazené případy má jen skupina se „seed“; bez něj se losují při každém hodnocení");
    ok = false;
  }
  // Frozen cases, written by `zmraz`.
  if (const toml::node* cases = table.get("pripad");
      cases != nullptr && frozen == Frozen::Read && table.contains("seed")) {
    const auto* array = cases->as_array();
    if (array == nullptr || !array->is_array_of_tables()) {
      problems.at(cases->source(), "„pripad“ má být pole tabulek [[nahodne.pripad]]");
      ok = false;
    } else {
      for (const toml::node& item : *array) {
        const toml::table& written = *item.as_table();
        check_keys(written, {"vstup", "jadra", "ocekavano", "chyba", "kod"}, problems,
                   " v [[nahodne.pripad]]");
        auto input = read_input(written, path, problems, true);
        auto expected = read_expectation(written, problems);
        if (!expected) {
          problems.at(written.source(), "zmrazený případ nemá očekávaný výsledek");
          ok = false;
        }
        if (input)
          test.cases.push_back(
              TestCase{.input = std::move(*input), .expected = std::move(expected)});
      }
      if (ok && test.cases.size() != spec.total()) {
        problems.at(cases->source(),
                    "zmrazených případů je " + std::to_string(test.cases.size()) +
                        ", ale má jich být " + std::to_string(spec.total()) +
                        (spec.ladder ? " („pocet“ a " + std::to_string(std::size(kLadderCores)) +
                                           " malých případů)"
                                     : " („pocet“)") +
                        "; spusťte znovu zmraz");
        ok = false;
      }
    }
  }
  if (!ok) return std::nullopt;
  return test;
}

bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// The hints, [[napoveda]] with a `text` each, in file order. They are
// public, so a hidden file has none (a teacher who put one there would
// believe it secret).
void read_hints(const toml::node& node, bool hidden, Exercise& exercise, Problems& problems) {
  if (hidden) {
    problems.at(node.source(),
                "nápovědy patří do veřejného souboru ukol.toml (studenti je dostanou)");
    return;
  }
  const toml::array* array = node.as_array();
  if (array == nullptr || !array->is_array_of_tables()) {
    problems.at(node.source(), "„napoveda“ má být pole tabulek [[napoveda]]");
    return;
  }
  for (const toml::node& item : *array) {
    const toml::table& table = *item.as_table();
    check_keys(table, {"text"}, problems, " v [[napoveda]]");
    const toml::node* text = table.get("text");
    if (text == nullptr) {
      problems.at(table.source(), "v [[napoveda]] chybí klíč „text“");
      continue;
    }
    if (auto value = get_string(*text, "text", problems))
      exercise.hints.push_back(std::move(*value));
  }
}

// The tables of the arrays `test` and `nahodne` in file order.
struct Entry {
  const toml::table* table;
  bool random;
};
std::vector<Entry> entries_in_order(const toml::table& root) {
  std::vector<Entry> entries;
  for (const auto& [key, random] :
       {std::pair<std::string_view, bool>{"test", false}, {"nahodne", true}}) {
    if (const auto* array = root.get_as<toml::array>(key)) {
      for (const toml::node& item : *array) {
        if (const auto* table = item.as_table()) entries.push_back(Entry{table, random});
      }
    }
  }
  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) {
    return a.table->source().begin.line < b.table->source().begin.line;
  });
  return entries;
}

std::string syntax_error_text(const toml::parse_error& error) {
  return toml_syntax_error_text(error.description());
}

}  // namespace

namespace {

// The parse of an exercise file's text, behind the size limits and the
// guard; nullopt when it failed, its problems told.
std::optional<toml::parse_result> parse_guarded(std::string_view text,
                                                const std::filesystem::path& path,
                                                Problems& problems) {
  if (text.size() > kMaxExerciseFileBytes) {
    problems.whole("soubor je moc velký (nejvýš " + std::to_string(kMaxExerciseFileBytes >> 20) +
                   " MiB)");
    return std::nullopt;
  }
  auto guarded = guard_toml(text);
  if (!guarded) {
    problems.at(guarded.error().line, guarded.error().column, guarded.error().message);
    return std::nullopt;
  }
  if (guarded->items > kMaxItems) {
    problems.whole("soubor má příliš mnoho položek: " + std::to_string(guarded->items) +
                   " klíčů a prvků polí, nejvýš smí mít " + std::to_string(kMaxItems));
    return std::nullopt;
  }
  toml::parse_result parsed =
      toml::parse(guarded->rewritten ? std::string_view(*guarded->rewritten) : text, path.string());
  if (!parsed) {
    problems.at(parsed.error().source(), syntax_error_text(parsed.error()));
    return std::nullopt;
  }
  return parsed;
}

}  // namespace

std::expected<Exercise, std::vector<FileError>> read_exercise(std::string_view text,
                                                              const std::filesystem::path& path,
                                                              bool hidden, Frozen frozen) {
  std::vector<FileError> errors;
  Problems problems(errors, text::to_lossy_utf8(path.string()));
  auto parsed = parse_guarded(text, path, problems);
  if (!parsed) return std::unexpected(std::move(errors));
  const toml::table& root = parsed->table();
  check_keys(
      root,
      {"format", "id", "verze", "nazev", "zadani", "reseni", "max_instrukci", "max_presunu",
       "body_za_limity", "max_prace", "skryte_body", "zmrazeno", "test", "nahodne", "napoveda"},
      problems, "");
  Exercise exercise;
  if (const auto* format = root.get("format")) {
    if (auto value = get_string(*format, "format", problems); value && *value != kFormat) {
      problems.at(format->source(), "neznámý formát " + in_quotes(*value) + "; tento nástroj čte " +
                                        in_quotes(kFormat));
    }
  } else {
    problems.whole("chybí klíč „format“ (\"" + std::string(kFormat) + "\")");
  }
  if (const auto* id = root.get("id")) {
    if (auto value = get_string(*id, "id", problems)) {
      if (valid_id(*value))
        exercise.id = *value;
      else
        problems.at(
            id->source(),
            "„id“ smí mít jen malá písmena bez diakritiky, číslice, „-“ a „_“ (nejvýš 64 znaků)");
    }
  } else {
    problems.whole("chybí klíč „id“");
  }
  if (const auto* version = root.get("verze")) {
    exercise.version = get_int(*version, "verze", problems, 1, kMaxInt).value_or(1);
  }
  if (const auto* title = root.get("nazev"))
    exercise.title = get_string(*title, "nazev", problems).value_or("");
  if (const auto* task = root.get("zadani")) {
    if (auto value = get_string(*task, "zadani", problems)) {
      // A one-line name ending in .md is a file beside the exercise.
      if (value->find('\n') == std::string::npos && value->ends_with(".md")) {
        exercise.task = read_beside(path, *value, "zadani", *task, problems).value_or("");
      } else {
        exercise.task = std::move(*value);
      }
    }
  }
  if (const auto* reference = root.get("reseni")) {
    if (auto name = get_string(*reference, "reseni", problems)) {
      // The student's copy has no reference beside it: that is no error.
      const std::filesystem::path file = path.parent_path() / *name;
      std::error_code ignored;
      if (!stays_inside(path, *name, "reseni", *reference, problems)) {
        // Not even looked for outside.
      } else if (std::filesystem::exists(std::filesystem::symlink_status(file, ignored))) {
        exercise.reference = read_beside(path, *name, "reseni", *reference, problems).value_or("");
      }
    }
  }
  const auto optional_size = [&](std::string_view key) -> std::optional<std::size_t> {
    const toml::node* node = root.get(key);
    if (node == nullptr) return std::nullopt;
    auto value = get_int(*node, key, problems, 0, kMaxInt);
    if (!value) return std::nullopt;
    return static_cast<std::size_t>(*value);
  };
  exercise.max_instructions = optional_size("max_instrukci");
  exercise.max_moves = optional_size("max_presunu");
  exercise.limit_points = static_cast<std::uint32_t>(optional_size("body_za_limity").value_or(0));
  if (const auto* cap = root.get("max_prace")) {
    exercise.work_cap = static_cast<std::uint64_t>(
        get_int(*cap, "max_prace", problems, 1, static_cast<std::int64_t>(kMaxWorkCap))
            .value_or(1));
  }
  exercise.unseen_hidden_points =
      static_cast<std::uint32_t>(optional_size("skryte_body").value_or(0));
  if (const auto* stamp = root.get("zmrazeno"))
    exercise.frozen_by = get_string(*stamp, "zmrazeno", problems).value_or("");
  if (exercise.limit_points > 0 && !exercise.has_limits()) {
    problems.at(root.get("body_za_limity")->source(),
                "„body_za_limity“ bez limitu: doplňte „max_instrukci“ nebo „max_presunu“");
  }

  if (const toml::node* hints = root.get("napoveda"))
    read_hints(*hints, hidden, exercise, problems);
  for (const char* key : {"test", "nahodne"}) {
    if (const toml::node* node = root.get(key);
        node != nullptr && !(node->is_array() && node->as_array()->is_array_of_tables())) {
      problems.at(node->source(), "„" + std::string(key) + "“ má být pole tabulek [[" + key + "]]");
    }
  }
  const std::vector<Entry> entries = entries_in_order(root);
  if (entries.size() > kMaxTests) {
    problems.whole("soubor má " + std::to_string(entries.size()) +
                   " testů ([[test]] a [[nahodne]]), nejvýš smí mít " + std::to_string(kMaxTests));
    return std::unexpected(std::move(errors));
  }
  for (const Entry& entry : entries) {
    auto test = entry.random ? read_random(*entry.table, path, problems, hidden, frozen)
                             : read_test(*entry.table, path, problems, hidden, frozen);
    if (test) exercise.tests.push_back(std::move(*test));
  }
  if (!errors.empty()) return std::unexpected(std::move(errors));
  return exercise;
}

std::filesystem::path hidden_path(const std::filesystem::path& path) {
  std::filesystem::path hidden = path;
  hidden.replace_extension(".skryte.toml");
  return hidden;
}

namespace {

std::expected<Exercise, std::vector<FileError>> load_one(const std::filesystem::path& path,
                                                         bool hidden, Frozen frozen) {
  auto text = read_exercise_file(path);
  if (!text) return std::unexpected(std::vector<FileError>{std::move(text.error())});
  return read_exercise(*text, path, hidden, frozen);
}

}  // namespace

std::expected<std::string, FileError> read_exercise_file(const std::filesystem::path& path) {
  const io::ReadOptions options{
      .utf8 = true, .regular_only = true, .max_bytes = kMaxExerciseFileBytes};
  auto text = io::read_file(path.string(), options);
  if (!text) {
    return std::unexpected(FileError{.path = text::to_lossy_utf8(path.string()),
                                     .line = 0,
                                     .column = 0,
                                     .message = "nepodařilo se přečíst soubor: " +
                                                io::describe_read_error(text.error(), options)});
  }
  return std::move(*text);
}

std::expected<Exercise, std::vector<FileError>> load_exercise(const std::filesystem::path& given,
                                                              Tests tests, Frozen frozen) {
  const std::filesystem::path path = exercise_file_path(given);
  std::error_code ignored;
  auto exercise = load_one(path, false, frozen);
  if (!exercise || tests == Tests::Public) return exercise;
  const std::filesystem::path secret = hidden_path(path);
  // Anything by that name is read, so a link that leads nowhere is reported
  // rather than taken for no hidden tests.
  if (!std::filesystem::exists(std::filesystem::symlink_status(secret, ignored))) return exercise;
  auto hidden = load_one(secret, true, frozen);
  if (!hidden) return std::unexpected(std::move(hidden.error()));
  if (hidden->id != exercise->id) {
    return std::unexpected(
        std::vector<FileError>{FileError{.path = text::to_lossy_utf8(secret.string()),
                                         .line = 0,
                                         .column = 0,
                                         .message = "skryté testy patří k úkolu „" + hidden->id +
                                                    "“, ne k „" + exercise->id + "“"}});
  }
  if (exercise->reference.empty()) exercise->reference = std::move(hidden->reference);
  exercise->unseen_hidden_points = 0;
  for (ExerciseTest& test : hidden->tests) exercise->tests.push_back(std::move(test));
  return exercise;
}

// ---- Freezing -------------------------------------------------------------

namespace {

// Edits of a text by byte ranges: whole lines dropped, text inserted after a
// line (0 = before the first), a range replaced. Positions are the parser's
// (lines from 1, columns in code points from 1).
class TextEdits {
 public:
  // The text is taken with a line end after its last line.
  explicit TextEdits(std::string_view text) : text_(text) {
    if (!text_.empty() && !text_.ends_with('\n')) text_.push_back('\n');
    starts_.push_back(0);
    for (std::size_t k = 0; k < text_.size(); ++k) {
      if (text_[k] == '\n') starts_.push_back(k + 1);
    }
  }
  [[nodiscard]] std::string_view text() const { return text_; }

  void drop(std::size_t first, std::size_t last) {
    add(line_start(first), line_start(last + 1), {});
  }
  // Drops the line before `first` too when it is blank.
  void drop_with_blank_before(std::size_t first, std::size_t last) {
    if (first >= 2) {
      const std::string_view before(text_.data() + line_start(first - 1),
                                    line_start(first) - line_start(first - 1));
      if (before.find_first_not_of(" \t\r\n") == std::string_view::npos) --first;
    }
    drop(first, last);
  }
  void insert_after(std::size_t line, std::string text) {
    add(line_start(line + 1), line_start(line + 1), std::move(text));
  }
  void replace(std::size_t begin, std::size_t end, std::string text) {
    add(begin, end, std::move(text));
  }

  // The byte offset of a parser position.
  [[nodiscard]] std::size_t offset(const toml::source_position& at) const {
    std::size_t pos = line_start(at.line);
    for (std::size_t column = 1; column < at.column && pos < text_.size(); ++column) {
      pos += code_point_bytes(static_cast<unsigned char>(text_[pos]));
    }
    return std::min(pos, text_.size());
  }

  [[nodiscard]] std::string result() const {
    std::vector<const Edit*> order;
    for (const Edit& edit : edits_) order.push_back(&edit);
    std::ranges::stable_sort(order,
                             [](const Edit* a, const Edit* b) { return a->begin < b->begin; });
    std::string out;
    std::size_t pos = 0;
    for (const Edit* edit : order) {
      // Dropped ranges may overlap; what falls inside one is gone already.
      const std::size_t begin = std::max(edit->begin, pos);
      out.append(text_, pos, begin - pos);
      out += edit->text;
      pos = std::max(pos, std::max(begin, edit->end));
    }
    out.append(text_, pos);
    return out;
  }

 private:
  struct Edit {
    std::size_t begin;
    std::size_t end;
    std::string text;
  };
  static std::size_t code_point_bytes(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
  }
  [[nodiscard]] std::size_t line_start(std::size_t line) const {
    if (line == 0) return 0;
    return line - 1 < starts_.size() ? starts_[line - 1] : text_.size();
  }
  void add(std::size_t begin, std::size_t end, std::string text) {
    edits_.push_back(Edit{.begin = begin, .end = std::max(begin, end), .text = std::move(text)});
  }

  std::string text_;
  std::vector<std::size_t> starts_;  // the byte where each line starts
  std::vector<Edit> edits_;
};

// The keys freezing writes: for a table with headers, one per line; for an
// inline table, as "key = value" items.
struct Pair {
  std::string key;
  std::string value;
};

std::vector<Pair> expectation_pairs(const Outcome& outcome) {
  if (outcome.kind == Outcome::Kind::Line) return {{"ocekavano", toml_string(outcome.text)}};
  std::vector<Pair> pairs = {{"chyba", toml_string(outcome.text)}};
  if (outcome.status != 0) pairs.push_back({"kod", std::to_string(outcome.status)});
  return pairs;
}

std::vector<Pair> case_pairs(const TestCase& test_case) {
  std::vector<Pair> pairs;
  if (test_case.input.cores) pairs.push_back({"jadra", std::to_string(*test_case.input.cores)});
  if (!test_case.input.text.empty()) pairs.push_back({"vstup", toml_string(test_case.input.text)});
  if (test_case.expected) {
    for (Pair& pair : expectation_pairs(*test_case.expected)) pairs.push_back(std::move(pair));
  }
  return pairs;
}

std::string as_lines(const std::vector<Pair>& pairs) {
  std::string out;
  for (const Pair& pair : pairs) out += pair.key + " = " + pair.value + "\n";
  return out;
}

std::string as_inline(const std::vector<Pair>& pairs) {
  std::string out = "{";
  for (const Pair& pair : pairs) {
    if (out.size() > 1) out += ", ";
    out += pair.key + " = " + pair.value;
  }
  return out + "}";
}

// The last line of a key-value pair's value.
std::size_t last_line(const toml::node& node) {
  std::size_t line = node.source().end.line;
  if (const auto* table = node.as_table()) {
    for (auto&& [key, child] : *table) line = std::max(line, last_line(child));
  } else if (const auto* array = node.as_array()) {
    for (const toml::node& child : *array) line = std::max(line, last_line(child));
  }
  return line;
}

// Drops `key` of `table` (its lines) when present.
void drop_key(TextEdits& edits, const toml::table& table, std::string_view key) {
  for (auto&& [name, node] : table) {
    if (name.str() == key) edits.drop(name.source().begin.line, last_line(node));
  }
}

// The last line of the table's own key-value pairs (not its sub-tables).
std::size_t last_own_line(const toml::table& table) {
  std::size_t line = table.source().begin.line;
  for (auto&& [key, node] : table) {
    if ((node.is_array_of_tables() && !node.as_array()->empty() &&
         !node.as_array()->front().as_table()->is_inline()) ||
        (node.is_table() && !node.as_table()->is_inline())) {
      continue;
    }
    line = std::max(line, last_line(node));
  }
  return line;
}

// An inline table written anew: its items as they were, but those named in
// `drop`, then `added`.
void rewrite_inline(TextEdits& edits, const toml::table& table,
                    std::initializer_list<std::string_view> drop, const std::vector<Pair>& added) {
  struct Kept {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Kept> kept;
  for (auto&& [key, node] : table) {
    if (std::ranges::find(drop, key.str()) != drop.end()) continue;
    kept.push_back(
        Kept{.begin = edits.offset(key.source().begin), .end = edits.offset(node.source().end)});
  }
  std::ranges::sort(kept, {}, &Kept::begin);
  std::string out = "{";
  for (const Kept& item : kept) {
    if (out.size() > 1) out += ", ";
    out += edits.text().substr(item.begin, item.end - item.begin);
  }
  for (const Pair& pair : added) {
    if (out.size() > 1) out += ", ";
    out += pair.key + " = " + pair.value;
  }
  out += "}";
  edits.replace(edits.offset(table.source().begin), edits.offset(table.source().end),
                std::move(out));
}

}  // namespace

std::expected<std::string, std::vector<FileError>> freeze_text(std::string_view text,
                                                               const std::filesystem::path& path,
                                                               const FreezeData& data) {
  std::vector<FileError> errors;
  Problems problems(errors, text::to_lossy_utf8(path.string()));
  // A letter the guard wrote as an escape stays an escape in the frozen text.
  auto guarded = guard_toml(text);
  const std::string_view source =
      guarded && guarded->rewritten ? std::string_view(*guarded->rewritten) : text;
  auto parsed = parse_guarded(text, path, problems);
  if (!parsed) return std::unexpected(std::move(errors));
  const toml::table& root = parsed->table();
  const std::vector<Entry> entries = entries_in_order(root);
  if (entries.size() != data.tests.size() || data.exercise == nullptr) {
    problems.whole("soubor se během zmrazování změnil");
    return std::unexpected(std::move(errors));
  }
  TextEdits edits(source);

  // Top-level keys written by freezing, after the last top-level value.
  std::size_t top_last = 0;
  for (auto&& [key, node] : root) {
    if (node.is_array_of_tables() || node.is_table()) continue;
    top_last = std::max(top_last, last_line(node));
  }
  drop_key(edits, root, "zmrazeno");
  drop_key(edits, root, "skryte_body");
  std::string top = "zmrazeno = " + toml_string(kToolVersion) + "\n";
  if (data.hidden_points) top += "skryte_body = " + std::to_string(*data.hidden_points) + "\n";
  edits.insert_after(top_last, top);

  for (std::size_t k = 0; k < entries.size(); ++k) {
    const toml::table& table = *entries[k].table;
    const ExerciseTest& test = *data.tests[k];
    const std::size_t own_last = last_own_line(table);
    if (!entries[k].random) {
      std::vector<Pair> pairs;
      if (!test.cases.empty() && test.cases[0].expected)
        pairs = expectation_pairs(*test.cases[0].expected);
      if (table.is_inline()) {
        rewrite_inline(edits, table, {"ocekavano", "chyba", "kod"}, pairs);
      } else {
        for (const char* key : {"ocekavano", "chyba", "kod"}) drop_key(edits, table, key);
        edits.insert_after(own_last, as_lines(pairs));
      }
      continue;
    }
    // A group without a seed stays live: generated afresh at every grading.
    if (!test.random || !test.random->seed || !table.contains("seed")) continue;
    // The cases are drawn one at a time straight into the text.
    std::string cases;
    for_each_case(*data.exercise, test, [&](const TestCase& test_case) {
      const std::vector<Pair> pairs = case_pairs(test_case);
      if (table.is_inline()) {
        cases += cases.empty() ? "[" : ", ";
        cases += as_inline(pairs);
      } else {
        cases += "\n[[nahodne.pripad]]\n" + as_lines(pairs);
      }
      return cases.size() <= kMaxExerciseFileBytes;
    });
    if (table.is_inline()) {
      rewrite_inline(edits, table, {"pripad"}, {{"pripad", cases.empty() ? "[]" : cases + "]"}});
      continue;
    }
    if (const auto* frozen = table.get_as<toml::array>("pripad")) {
      for (const toml::node& item : *frozen) {
        const toml::table& frozen_case = *item.as_table();
        if (frozen_case.is_inline()) continue;
        edits.drop_with_blank_before(frozen_case.source().begin.line, last_own_line(frozen_case));
      }
      // Cases written inline in a table with headers go with their key.
      if (!frozen->empty() && frozen->front().as_table()->is_inline())
        drop_key(edits, table, "pripad");
    }
    edits.insert_after(own_last, cases);
  }
  std::string out = edits.result();
  if (out.size() > kMaxExerciseFileBytes) {
    problems.whole(
        "zmrazený soubor by měl " + std::to_string(out.size() >> 20) + " MiB, víc než " +
        std::to_string(kMaxExerciseFileBytes >> 20) +
        " MiB, které nástroj přečte; zmenšete náhodné skupiny, nebo je nechte živé (bez „seed“)");
    return std::unexpected(std::move(errors));
  }
  return out;
}

std::expected<std::vector<std::filesystem::path>, std::vector<FileError>> exercise_files(
    const std::filesystem::path& given) {
  if (auto loaded = load_exercise(given, Tests::All); !loaded)
    return std::unexpected(std::move(loaded.error()));
  const std::filesystem::path path = exercise_file_path(given);
  std::vector<std::filesystem::path> files{path.filename()};
  std::error_code ignored;
  const std::filesystem::path secret = hidden_path(path);
  std::vector<std::filesystem::path> sources{path};
  if (std::filesystem::exists(std::filesystem::symlink_status(secret, ignored))) {
    files.push_back(secret.filename());
    sources.push_back(secret);
  }
  const auto add = [&](const std::string& name) {
    const std::filesystem::path normal = std::filesystem::path(name).lexically_normal();
    if (std::ranges::find(files, normal) == files.end()) files.push_back(normal);
  };
  std::vector<FileError> errors;
  for (const std::filesystem::path& source : sources) {
    auto text = read_exercise_file(source);
    if (!text) return std::unexpected(std::vector<FileError>{std::move(text.error())});
    Problems problems(errors, text::to_lossy_utf8(source.string()));
    auto parsed = parse_guarded(*text, source, problems);
    if (!parsed) return std::unexpected(std::move(errors));
    const toml::table& root = parsed->table();
    // The same rules as reading: a one-line task ending in .md is a file; the
    // reference only when it is there.
    if (const auto task = root["zadani"].value<std::string>();
        task && task->find('\n') == std::string::npos && task->ends_with(".md")) {
      add(*task);
    }
    if (const auto reference = root["reseni"].value<std::string>();
        reference && std::filesystem::exists(std::filesystem::symlink_status(
                         path.parent_path() / *reference, ignored))) {
      add(*reference);
    }
    for (const Entry& entry : entries_in_order(root)) {
      if (const auto input = (*entry.table)["vstup_soubor"].value<std::string>()) add(*input);
    }
  }
  return files;
}

}  // namespace trevalo::ukol
