#include "trevalo/exercise_file.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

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
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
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
  void whole(std::string message) {
    out_.push_back(FileError{.path = path_, .line = 0, .column = 0, .message = std::move(message)});
  }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::vector<FileError>& out_;
  std::string path_;
};

std::string in_quotes(std::string_view text) {
  return "„" + text::to_lossy_utf8(text) + "“";
}

// Typed views of values, each reporting a wrong type.
std::optional<std::string> get_string(const toml::node& node, std::string_view key, Problems& problems) {
  if (const auto* value = node.as_string()) return value->get();
  problems.at(node.source(), "klíč " + in_quotes(key) + " má být text");
  return std::nullopt;
}

std::optional<std::int64_t> get_int(const toml::node& node, std::string_view key, Problems& problems,
                                    std::int64_t low, std::int64_t high) {
  const auto* value = node.as_integer();
  if (value == nullptr) {
    problems.at(node.source(), "klíč " + in_quotes(key) + " má být celé číslo");
    return std::nullopt;
  }
  const std::int64_t number = value->get();
  if (number < low || number > high) {
    problems.at(node.source(), "klíč " + in_quotes(key) + " má být celé číslo od " + std::to_string(low) +
                                   " do " + std::to_string(high));
    return std::nullopt;
  }
  return number;
}

constexpr std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMaxPoints = 1'000'000;
constexpr std::int64_t kMaxCases = 10'000;

// Reads a file named in the exercise, relative to the exercise's folder: a
// regular file only, opened without blocking (a FIFO by that name must not
// stop a check, nor the language server that reads the exercise).
std::optional<std::string> read_beside(const std::filesystem::path& base, const std::string& name,
                                       const toml::node& node, Problems& problems) {
  const std::filesystem::path path = base.parent_path() / name;
  const io::ReadOptions options{.utf8 = true, .regular_only = true, .max_bytes = kMaxNamedFileBytes};
  auto text = io::read_file(path.string(), options);
  if (!text) {
    problems.at(node.source(), "nepodařilo se přečíst " + in_quotes(path.string()) + ": " +
                                   io::describe_read_error(text.error(), options));
    return std::nullopt;
  }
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
    return Outcome{.kind = Outcome::Kind::Failure, .text = *text, .status = static_cast<int>(*code)};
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
    if (auto value = get_string(*text, "vstup", problems)) input.text = std::move(*value);
    else ok = false;
  } else if (file != nullptr) {
    auto name = get_string(*file, "vstup_soubor", problems);
    std::optional<std::string> read;
    if (name) read = read_beside(path, *name, *file, problems);
    if (read) input.text = std::move(*read);
    else ok = false;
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
                                      Problems& problems, bool hidden) {
  check_keys(table, {"nazev", "body", "vstup", "vstup_soubor", "jadra", "ocekavano", "chyba", "kod"},
             problems, " v [[test]]");
  ExerciseTest test{.name = read_name(table, problems),
                    .points = read_points(table, problems),
                    .hidden = hidden,
                    .cases = {},
                    .random = std::nullopt};
  auto input = read_input(table, path, problems, true);
  auto expected = read_expectation(table, problems);
  if (!input) return std::nullopt;
  test.cases.push_back(TestCase{.input = std::move(*input), .expected = std::move(expected)});
  return test;
}

std::optional<ExerciseTest> read_random(const toml::table& table, const std::filesystem::path& path,
                                        Problems& problems, bool hidden) {
  check_keys(table, {"nazev", "body", "pocet", "seed", "radku", "rozsah", "jadra", "pripad"}, problems,
             " v [[nahodne]]");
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
    if (auto value = get_int(*count, "pocet", problems, 1, kMaxCases)) spec.count = static_cast<std::size_t>(*value);
    else ok = false;
  }
  if (const auto* seed = table.get("seed")) {
    if (auto value = get_int(*seed, "seed", problems, 0, kMaxInt)) spec.seed = static_cast<std::uint64_t>(*value);
    else ok = false;
  }
  if (const auto* rows = table.get("radku")) {
    if (auto value = get_int(*rows, "radku", problems, 0, 1000)) spec.rows = static_cast<std::size_t>(*value);
    else ok = false;
  }
  if (const auto* range = require("rozsah")) {
    const auto* array = range->as_array();
    if (array == nullptr || array->size() != 2 || !(*array)[0].is_integer() || !(*array)[1].is_integer() ||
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
  // Frozen cases, written by `zmraz`.
  if (const toml::node* cases = table.get("pripad")) {
    const auto* array = cases->as_array();
    if (array == nullptr || !array->is_array_of_tables()) {
      problems.at(cases->source(), "„pripad“ má být pole tabulek [[nahodne.pripad]]");
      ok = false;
    } else {
      for (const toml::node& item : *array) {
        const toml::table& frozen = *item.as_table();
        check_keys(frozen, {"vstup", "jadra", "ocekavano", "chyba", "kod"}, problems, " v [[nahodne.pripad]]");
        auto input = read_input(frozen, path, problems, true);
        auto expected = read_expectation(frozen, problems);
        if (!expected) {
          problems.at(frozen.source(), "zmrazený případ nemá očekávaný výsledek");
          ok = false;
        }
        if (input) test.cases.push_back(TestCase{.input = std::move(*input), .expected = std::move(expected)});
      }
      if (ok && test.cases.size() != spec.count) {
        problems.at(cases->source(), "zmrazených případů je " + std::to_string(test.cases.size()) +
                                         ", ale „pocet“ je " + std::to_string(spec.count) +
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

// The tables of the arrays `test` and `nahodne` in file order.
struct Entry {
  const toml::table* table;
  bool random;
};
std::vector<Entry> entries_in_order(const toml::table& root) {
  std::vector<Entry> entries;
  for (const auto& [key, random] : {std::pair<std::string_view, bool>{"test", false}, {"nahodne", true}}) {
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
  return "chybný zápis TOML (" + std::string(error.description()) + ")";
}

}  // namespace

std::expected<Exercise, std::vector<FileError>> read_exercise(std::string_view text,
                                                             const std::filesystem::path& path,
                                                             bool hidden) {
  std::vector<FileError> errors;
  Problems problems(errors, text::to_lossy_utf8(path.string()));
  toml::parse_result parsed = toml::parse(text, path.string());
  if (!parsed) {
    problems.at(parsed.error().source(), syntax_error_text(parsed.error()));
    return std::unexpected(std::move(errors));
  }
  const toml::table& root = parsed.table();
  check_keys(root,
             {"format", "id", "verze", "nazev", "zadani", "reseni", "max_instrukci", "max_presunu",
              "body_za_limity", "max_prace", "skryte_body", "zmrazeno", "test", "nahodne"},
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
      if (valid_id(*value)) exercise.id = *value;
      else problems.at(id->source(), "„id“ smí mít jen malá písmena bez diakritiky, číslice, „-“ a „_“ (nejvýš 64 znaků)");
    }
  } else {
    problems.whole("chybí klíč „id“");
  }
  if (const auto* version = root.get("verze")) {
    exercise.version = get_int(*version, "verze", problems, 1, kMaxInt).value_or(1);
  }
  if (const auto* title = root.get("nazev")) exercise.title = get_string(*title, "nazev", problems).value_or("");
  if (const auto* task = root.get("zadani")) {
    if (auto value = get_string(*task, "zadani", problems)) {
      // A one-line name ending in .md is a file beside the exercise.
      if (value->find('\n') == std::string::npos && value->ends_with(".md")) {
        exercise.task = read_beside(path, *value, *task, problems).value_or("");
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
      if (std::filesystem::exists(file, ignored)) {
        exercise.reference = read_beside(path, *name, *reference, problems).value_or("");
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
    exercise.work_cap = static_cast<std::uint64_t>(get_int(*cap, "max_prace", problems, 1, kMaxInt).value_or(1));
  }
  exercise.unseen_hidden_points = static_cast<std::uint32_t>(optional_size("skryte_body").value_or(0));
  if (const auto* frozen = root.get("zmrazeno")) exercise.frozen_by = get_string(*frozen, "zmrazeno", problems).value_or("");
  if (exercise.limit_points > 0 && !exercise.has_limits()) {
    problems.at(root.get("body_za_limity")->source(),
                "„body_za_limity“ bez limitu: doplňte „max_instrukci“ nebo „max_presunu“");
  }

  for (const char* key : {"test", "nahodne"}) {
    if (const toml::node* node = root.get(key); node != nullptr && !(node->is_array() && node->as_array()->is_array_of_tables())) {
      problems.at(node->source(), "„" + std::string(key) + "“ má být pole tabulek [[" + key + "]]");
    }
  }
  for (const Entry& entry : entries_in_order(root)) {
    auto test = entry.random ? read_random(*entry.table, path, problems, hidden)
                             : read_test(*entry.table, path, problems, hidden);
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

std::expected<Exercise, std::vector<FileError>> load_one(const std::filesystem::path& path, bool hidden) {
  auto text = read_exercise_file(path);
  if (!text) return std::unexpected(std::vector<FileError>{std::move(text.error())});
  return read_exercise(*text, path, hidden);
}

}  // namespace

std::expected<std::string, FileError> read_exercise_file(const std::filesystem::path& path) {
  const io::ReadOptions options{.utf8 = true, .regular_only = true, .max_bytes = kMaxExerciseFileBytes};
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
                                                             Tests tests) {
  const std::filesystem::path path = exercise_file_path(given);
  std::error_code ignored;
  auto exercise = load_one(path, false);
  if (!exercise || tests == Tests::Public) return exercise;
  const std::filesystem::path secret = hidden_path(path);
  // Anything by that name is read, so a link that leads nowhere is reported
  // rather than taken for no hidden tests.
  if (!std::filesystem::exists(std::filesystem::symlink_status(secret, ignored))) return exercise;
  auto hidden = load_one(secret, true);
  if (!hidden) return std::unexpected(std::move(hidden.error()));
  if (hidden->id != exercise->id) {
    return std::unexpected(std::vector<FileError>{FileError{
        .path = text::to_lossy_utf8(secret.string()),
        .line = 0,
        .column = 0,
        .message = "skryté testy patří k úkolu „" + hidden->id + "“, ne k „" + exercise->id + "“"}});
  }
  if (exercise->reference.empty()) exercise->reference = std::move(hidden->reference);
  exercise->unseen_hidden_points = 0;
  for (ExerciseTest& test : hidden->tests) exercise->tests.push_back(std::move(test));
  return exercise;
}

// ---- Freezing -------------------------------------------------------------

namespace {

// Line edits on a text: whole lines dropped, new lines inserted after a line
// (0 = before the first).
class LineEdits {
 public:
  explicit LineEdits(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) {
        lines_.emplace_back(text.substr(start));
        break;
      }
      lines_.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  void drop(std::size_t first, std::size_t last) {
    for (std::size_t line = first; line <= last; ++line) dropped_.insert(line);
  }
  // Drops `line` too when the line before it is blank.
  void drop_with_blank_before(std::size_t first, std::size_t last) {
    drop(first, last);
    if (first >= 2 && lines_[first - 2].find_first_not_of(" \t\r") == std::string::npos) dropped_.insert(first - 1);
  }
  void insert_after(std::size_t line, std::string text) { inserted_[line] += text; }

  [[nodiscard]] std::string result() const {
    std::string out;
    const auto emit = [&](std::size_t line) {
      if (auto it = inserted_.find(line); it != inserted_.end()) out += it->second;
    };
    emit(0);
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      if (!dropped_.contains(k + 1)) {
        out += lines_[k];
        out.push_back('\n');
      }
      emit(k + 1);
    }
    return out;
  }

 private:
  std::vector<std::string> lines_;
  std::set<std::size_t> dropped_;
  std::map<std::size_t, std::string> inserted_;
};

std::string expectation_lines(const Outcome& outcome) {
  if (outcome.kind == Outcome::Kind::Line) return "ocekavano = " + toml_string(outcome.text) + "\n";
  std::string out = "chyba = " + toml_string(outcome.text) + "\n";
  if (outcome.status != 0) out += "kod = " + std::to_string(outcome.status) + "\n";
  return out;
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
void drop_key(LineEdits& edits, const toml::table& table, std::string_view key) {
  for (auto&& [name, node] : table) {
    if (name.str() == key) edits.drop(name.source().begin.line, last_line(node));
  }
}

// The last line of the table's own key-value pairs (not its sub-tables).
std::size_t last_own_line(const toml::table& table) {
  std::size_t line = table.source().begin.line;
  for (auto&& [key, node] : table) {
    if (node.is_array_of_tables() || node.is_table()) continue;
    line = std::max(line, last_line(node));
  }
  return line;
}

}  // namespace

std::expected<std::string, std::vector<FileError>> freeze_text(std::string_view text,
                                                              const std::filesystem::path& path,
                                                              const FreezeData& data) {
  std::vector<FileError> errors;
  Problems problems(errors, text::to_lossy_utf8(path.string()));
  toml::parse_result parsed = toml::parse(text, path.string());
  if (!parsed) {
    problems.at(parsed.error().source(), syntax_error_text(parsed.error()));
    return std::unexpected(std::move(errors));
  }
  const toml::table& root = parsed.table();
  const std::vector<Entry> entries = entries_in_order(root);
  if (entries.size() != data.tests.size()) {
    problems.whole("soubor se během zmrazování změnil");
    return std::unexpected(std::move(errors));
  }
  LineEdits edits(text);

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
      for (const char* key : {"ocekavano", "chyba", "kod"}) drop_key(edits, table, key);
      if (!test.cases.empty() && test.cases[0].expected) {
        edits.insert_after(own_last, expectation_lines(*test.cases[0].expected));
      }
      continue;
    }
    // A group without a seed stays live: generated afresh at every grading.
    if (!test.random || !test.random->seed || !table.contains("seed")) continue;
    if (const auto* frozen = table.get_as<toml::array>("pripad")) {
      for (const toml::node& item : *frozen) {
        const toml::table& frozen_case = *item.as_table();
        edits.drop_with_blank_before(frozen_case.source().begin.line, last_own_line(frozen_case));
      }
    }
    std::string cases;
    for (const TestCase& test_case : test.cases) {
      cases += "\n[[nahodne.pripad]]\n";
      if (test_case.input.cores) cases += "jadra = " + std::to_string(*test_case.input.cores) + "\n";
      if (!test_case.input.text.empty()) cases += "vstup = " + toml_string(test_case.input.text) + "\n";
      if (test_case.expected) cases += expectation_lines(*test_case.expected);
    }
    edits.insert_after(own_last, cases);
  }
  return edits.result();
}

}  // namespace trevalo::ukol
