#include "ukol.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "trevalo/exercise_file.hpp"
#include "class_table.hpp"
#include "grade.hpp"
#include "trevalo/platform/io.hpp"
#include "reports.hpp"
#include "trevalo/platform/text.hpp"

namespace trevalo::ukol {

namespace {

constexpr std::string_view kUsage = R"(Použití: trevalo-ukol PŘÍKAZ …

Úkoly s testy pro programy trevalo: kontrola programu studentem, hodnocení
celé třídy, příprava úkolu učitelem.

Příkazy:
  over PROGRAM [UKOL]         zkontroluje program veřejnými testy úkolu
                              (bez UKOL hledá ukol.toml ve složce programu
                              a nad ní)
  hodnot UKOL ODEVZDANE       ohodnotí všechny programy ve složce ODEVZDANE
                              (soubor nebo složku na studenta) veřejnými
                              i skrytými testy: tabulka CSV, řádek na každou
                              položku složky, souhrn třídy na chybový výstup;
                              je-li ODEVZDANE soubor, ohodnotí jen ten
  zmraz UKOL                  spustí referenční řešení a zapíše očekávané
                              výsledky do ukol.toml a ukol.skryte.toml
  zkontroluj UKOL             zkontroluje soubory úkolu a zmrazené výsledky
  balicek UKOL                vypíše veřejnou část úkolu jako JSON pro hřiště
                              (bez skrytých testů a bez řešení)

UKOL je soubor ukol.toml nebo složka, ve které je.

Přepínače:
  -f, --format FORMÁT         podoba zprávy (over, hodnot jednoho programu):
                              text (výchozí), json, gradescope, coderunner
  -o, --output SOUBOR         zapíše výstup do souboru místo na standardní výstup
      --json SLOŽKA           (hodnot) zapíše do složky i JSON pro každého studenta
      --zpetna-vazba SLOŽKA   (hodnot) zapíše do složky zprávu pro každého
                              studenta (text bez obsahu skrytých testů)
      --souhrn SOUBOR         (hodnot) zapíše i souhrn třídy jako CSV
      --jen STUDENT           (hodnot) ohodnotí znovu jen studenta STUDENT
                              a zapíše ho do tabulky -o se seedem, který v ní je
      --seed ČÍSLO            seed živých náhodných testů (jinak se zvolí a vypíše)
  -j, --jobs POČET            (hodnot) počet vláken (výchozí: počet procesorů,
                              na kterých smí proces běžet)
  -h, --help                  vypíše tuto nápovědu
  -V, --version               vypíše verzi

Návratové kódy: 0 vše prošlo, 1 některý test neprošel, 2 program nejde
hodnotit (nejde přečíst nebo přeložit), 3 chybný soubor úkolu nebo příkaz.
)";

struct Options {
  std::string command;
  std::vector<std::string> positional;
  Format format = Format::Text;
  std::optional<std::string> output;
  std::optional<std::string> json_folder;
  std::optional<std::string> feedback_folder;
  std::optional<std::string> summary_file;
  std::optional<std::string> only;
  std::optional<std::uint64_t> seed;
  unsigned jobs = 0;
};

// An option of the table: its names and whether it takes a value.
struct OptionSpec {
  std::string_view short_name;
  std::string_view long_name;
  bool takes_value;
};
constexpr OptionSpec kOptions[] = {
    {"-f", "--format", true},      {"-o", "--output", true}, {"", "--json", true},
    {"", "--zpetna-vazba", true},  {"", "--souhrn", true},   {"", "--jen", true},
    {"", "--seed", true},          {"-j", "--jobs", true},   {"-h", "--help", false},
    {"-V", "--version", false},
};

void write_stderr(std::string_view text) {
  io::FdSink err(STDERR_FILENO);
  (void)err.write_all(text);
}

// An error of a command that is well formed: the message alone.
int command_error(const std::string& message) {
  write_stderr("Chyba: " + message + "\n");
  return exit_status::kBadExercise;
}

int usage_error(const std::string& message) {
  write_stderr("Chyba: " + message + "\n\n");
  write_stderr(kUsage);
  return exit_status::kBadExercise;
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string in_quotes(std::string_view text) { return "„" + display_path(text) + "“"; }

// Parses the command line; an error or help ends here with its status.
std::variant<Options, int> parse_options(int argc, char** argv) {
  Options options;
  bool options_end = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (options_end || !word.starts_with("-") || word == "-") {
      if (options.command.empty()) options.command = word;
      else options.positional.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    std::string_view name = word;
    std::optional<std::string_view> value;
    if (const auto eq = word.find('='); word.starts_with("--") && eq != std::string_view::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : kOptions) {
      if (name == candidate.short_name || name == candidate.long_name) spec = &candidate;
    }
    if (spec == nullptr) return usage_error("neznámý přepínač " + in_quotes(word));
    if (spec->takes_value && !value) {
      if (k + 1 >= argc) return usage_error("přepínač " + in_quotes(name) + " potřebuje hodnotu");
      value = argv[++k];
    }
    if (!spec->takes_value && value) return usage_error("přepínač " + in_quotes(name) + " nemá hodnotu");
    const std::string_view long_name = spec->long_name;
    if (long_name == "--help") {
      io::FdSink out(STDOUT_FILENO);
      (void)out.write_all(kUsage);
      return exit_status::kPassed;
    }
    if (long_name == "--version") {
      io::FdSink out(STDOUT_FILENO);
      (void)out.write_all(std::string(kToolVersion) + "\n");
      return exit_status::kPassed;
    }
    if (long_name == "--format") {
      static const std::map<std::string_view, Format> kFormats = {
          {"text", Format::Text}, {"json", Format::Json}, {"gradescope", Format::Gradescope},
          {"coderunner", Format::CodeRunner}};
      const auto it = kFormats.find(*value);
      if (it == kFormats.end()) {
        return usage_error("neznámý formát " + in_quotes(*value) + " (text, json, gradescope, coderunner)");
      }
      options.format = it->second;
    } else if (long_name == "--output") {
      options.output = std::string(*value);
    } else if (long_name == "--json") {
      options.json_folder = std::string(*value);
    } else if (long_name == "--zpetna-vazba") {
      options.feedback_folder = std::string(*value);
    } else if (long_name == "--souhrn") {
      options.summary_file = std::string(*value);
    } else if (long_name == "--jen") {
      options.only = std::string(*value);
    } else if (long_name == "--seed" || long_name == "--jobs") {
      const auto number = parse_number(*value);
      if (!number || (long_name == "--jobs" && (*number == 0 || *number > 1024))) {
        return usage_error("neplatná hodnota " + in_quotes(*value) + " přepínače " + in_quotes(long_name));
      }
      if (long_name == "--seed") options.seed = *number;
      else options.jobs = static_cast<unsigned>(*number);
    }
  }
  if (options.command.empty()) return usage_error("chybí příkaz");
  return options;
}

// Replaces the file at `path` whole with `text`: written beside it first and
// renamed over it, so a reader never sees half of it.
std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file.flush()) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return std::unexpected("nepodařilo se zapsat " + in_quotes(path));
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return std::unexpected("nepodařilo se zapsat " + in_quotes(path));
  return {};
}

// Writes `text` to the -o file (replacing it whole) or to standard output.
int emit(const Options& options, std::string_view text, int status) {
  if (options.output) {
    if (auto written = write_whole_file(*options.output, text); !written) {
      write_stderr("Chyba: " + written.error() + "\n");
      return exit_status::kBadExercise;
    }
    return status;
  }
  io::FdSink out(STDOUT_FILENO);
  if (auto written = out.write_all(text); !written) {
    write_stderr("Chyba: " + io::translate_io_error(written.error()) + "\n");
    return exit_status::kBadExercise;
  }
  return status;
}

int report_file_errors(const std::vector<FileError>& errors) {
  std::string text;
  for (const FileError& error : errors) text += error.text() + "\n";
  write_stderr(text);
  return exit_status::kBadExercise;
}

// ukol.toml in the program's folder or the nearest one above it.
std::optional<std::filesystem::path> find_exercise(const std::filesystem::path& program) {
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::absolute(program, ignored).parent_path();
  while (true) {
    if (std::filesystem::exists(folder / "ukol.toml", ignored)) return folder / "ukol.toml";
    if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
    folder = folder.parent_path();
  }
}

std::uint64_t fresh_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32 | device()) & 0x7FFF'FFFF'FFFF'FFFFULL;
}

bool has_live_groups(const Exercise& exercise) {
  for (const ExerciseTest& test : exercise.tests) {
    if (test.random && !test.random->seed && test.cases.empty()) return true;
  }
  return false;
}

int status_of(const CheckReport& report) {
  if (!report.gradable) return exit_status::kNotGradable;
  return report.all_passed() ? exit_status::kPassed : exit_status::kFailed;
}

// Loads an exercise with its expected outcomes settled; an error ends with status 3.
std::variant<Exercise, int> load_settled(const std::filesystem::path& path, Tests tests,
                                         const Options& options, std::optional<std::uint64_t>* used_seed) {
  auto exercise = load_exercise(path, tests);
  if (!exercise) return report_file_errors(exercise.error());
  const bool live = has_live_groups(*exercise);
  const std::uint64_t seed = options.seed.value_or(live ? fresh_seed() : 0);
  if (live && used_seed != nullptr) {
    *used_seed = seed;
    write_stderr("Živé náhodné testy ze seedu " + std::to_string(seed) + " (zopakujete je přepínačem --seed " +
                 std::to_string(seed) + ").\n");
  }
  if (auto settled = settle(*exercise, seed); !settled) {
    std::string message = settled.error().message();
    if (settled.error().kind == SettleError::Kind::NoReference) message += "; učitel má spustit „trevalo-ukol zmraz“";
    write_stderr("Chyba: " + message + "\n");
    return exit_status::kBadExercise;
  }
  return std::move(*exercise);
}

int command_over(const Options& options) {
  if (options.positional.empty() || options.positional.size() > 2) {
    return usage_error("over potřebuje PROGRAM a nepovinně UKOL");
  }
  const std::string& program_path = options.positional[0];
  std::filesystem::path exercise_path;
  if (options.positional.size() == 2) {
    exercise_path = options.positional[1];
  } else if (auto found = find_exercise(program_path)) {
    exercise_path = *found;
  } else {
    return usage_error("nenašel jsem ukol.toml ve složce programu ani nad ní; zadejte UKOL");
  }
  auto exercise = load_settled(exercise_path, Tests::Public, options, nullptr);
  if (const int* status = std::get_if<int>(&exercise)) return *status;
  auto program = read_submission(program_path, Links::Follow);
  if (!program) {
    write_stderr("Chyba: " + program.error() + "\n");
    return exit_status::kNotGradable;
  }
  const Exercise& model = std::get<Exercise>(exercise);
  const CheckReport report = check(model, *program);
  const Checked checked{.program = display_path(program_path), .exercise = &model, .report = &report, .seed = std::nullopt};
  return emit(options, write_report(options.format, checked), status_of(report));
}

// The one class table of a --jen run: the CSV as it stands, its rows, and the
// seed its live tests were generated from.
struct ExistingTable {
  std::string text;
  std::vector<CsvRecord> records;
  std::optional<std::uint64_t> seed;
};

// Reads the -o table that --jen re-grades into; it must be this exercise's.
std::variant<ExistingTable, int> read_existing_table(const Options& options) {
  if (!options.output) return usage_error("--jen potřebuje -o s tabulkou třídy, do které studenta zapíše");
  auto plain = load_exercise(options.positional[0], Tests::All);
  if (!plain) return report_file_errors(plain.error());
  ExistingTable table;
  auto text = io::read_text_file(*options.output);
  if (!text) {
    write_stderr("Chyba: tabulku " + in_quotes(*options.output) + " nejde přečíst: " +
                 io::translate_io_error(text.error()) + " (nejdřív ohodnoťte celou třídu)\n");
    return exit_status::kBadExercise;
  }
  table.text = std::move(*text);
  auto records = read_csv(table.text);
  if (!records) {
    write_stderr("Chyba: " + in_quotes(*options.output) + " není tabulka CSV: " + records.error() + "\n");
    return exit_status::kBadExercise;
  }
  table.records = std::move(*records);
  if (table.records.empty() || table.records[0].raw != class_csv_header(*plain)) {
    write_stderr("Chyba: tabulka " + in_quotes(*options.output) +
                 " má jiné sloupce, než jaké má tento úkol; ohodnoťte celou třídu znovu\n");
    return exit_status::kBadExercise;
  }
  const std::size_t seed_column = table.records[0].cells.size() - 2;
  for (std::size_t r = 1; r < table.records.size(); ++r) {
    const std::vector<std::string>& cells = table.records[r].cells;
    if (seed_column >= cells.size() || cells[seed_column].empty()) continue;
    const auto seed = parse_number(cells[seed_column]);
    if (!seed || (table.seed && *table.seed != *seed)) {
      write_stderr("Chyba: tabulka " + in_quotes(*options.output) + ", řádek " + std::to_string(r + 1) +
                   ": neplatný nebo jiný seed " + in_quotes(cells[seed_column]) + "\n");
      return exit_status::kBadExercise;
    }
    table.seed = seed;
  }
  if (options.seed && table.seed && *options.seed != *table.seed) {
    write_stderr("Chyba: tabulka byla hodnocena se seedem " + std::to_string(*table.seed) + ", ne " +
                 std::to_string(*options.seed) + "; přepínač --seed vynechte\n");
    return exit_status::kBadExercise;
  }
  return table;
}

int command_grade(const Options& given) {
  if (given.positional.size() != 2) return usage_error("hodnot potřebuje UKOL a ODEVZDANE");
  const std::filesystem::path target = given.positional[1];
  std::error_code ignored;
  const bool class_folder = std::filesystem::is_directory(target, ignored);
  if (given.only && !class_folder) return usage_error("--jen patří k hodnocení složky třídy");
  if (class_folder) {
    // What the tool writes must never be graded as a student on the next run.
    for (const auto& output : {given.output, given.json_folder, given.feedback_folder, given.summary_file}) {
      if (output && lies_within(*output, target)) {
        return command_error("výstup " + in_quotes(*output) + " je ve složce odevzdaných prací " +
                           in_quotes(target.string()) + ", kde by se příště hodnotil jako odevzdání; zapište ho jinam");
      }
    }
  }
  Options options = given;
  std::optional<ExistingTable> table;
  if (options.only) {
    auto read = read_existing_table(options);
    if (const int* status = std::get_if<int>(&read)) return *status;
    table = std::move(std::get<ExistingTable>(read));
    if (table->seed) options.seed = table->seed;
  }
  std::optional<std::uint64_t> seed;
  auto loaded = load_settled(options.positional[0], Tests::All, options, &seed);
  if (const int* status = std::get_if<int>(&loaded)) return *status;
  const Exercise& exercise = std::get<Exercise>(loaded);
  if (!class_folder) {
    // One submission, as a grading platform runs it: every test, any format.
    // A platform reads the report whatever happened: an unreadable
    // submission gets one too, graded as no program.
    auto program = read_submission(target, Links::Refuse);
    const CheckReport report = check(exercise, program ? std::string_view(*program) : std::string_view());
    const Checked checked{.program = display_path(target.string()), .exercise = &exercise, .report = &report,
                          .seed = seed, .problem = program ? std::string() : program.error()};
    return emit(options, write_report(options.format, checked), status_of(report));
  }
  auto found = find_submissions(target);
  if (!found) return usage_error(found.error());
  std::vector<Submission> submissions = std::move(*found);
  if (options.only) {
    std::erase_if(submissions, [&](const Submission& submission) { return submission.student != *options.only; });
    if (submissions.empty()) {
      return command_error("ve složce " + in_quotes(target.string()) + " není student " + in_quotes(*options.only));
    }
  }
  for (const auto& folder : {options.json_folder, options.feedback_folder}) {
    if (folder) std::filesystem::create_directories(*folder, ignored);
  }
  std::mutex failures_lock;
  std::vector<std::string> write_failures;
  const auto write = [&](const std::optional<std::string>& folder, const std::string& name, std::string_view text) {
    if (!folder) return;
    const std::string file = (std::filesystem::path(*folder) / name).string();
    if (auto written = write_whole_file(file, text); !written) {
      const std::lock_guard lock(failures_lock);
      write_failures.push_back(written.error());
    }
  };
  // Per-student files are named by the student's id, which is unique in the
  // class and holds no "/": no two students share a file.
  const auto each = [&](const GradedEntry& entry) {
    const Submission& submission = entry.submission;
    const std::filesystem::path& program = submission.program.empty() ? submission.path : submission.program;
    Checked checked{.program = display_path(program.string()), .exercise = &exercise, .report = &entry.report,
                    .seed = seed, .problem = entry.problem};
    if (options.json_folder) write(options.json_folder, submission.student + ".json", write_report(Format::Json, checked));
    if (options.feedback_folder) {
      // The student sees the program by the name it was handed in under.
      checked.program = submission.shown;
      if (program != submission.path) checked.program += "/" + display_path(program.filename().string());
      write(options.feedback_folder, submission.student + ".txt", write_report(Format::Feedback, checked));
    }
  };
  const std::vector<ClassRow> rows = grade_class(exercise, submissions, options.jobs, each);
  for (const std::string& failure : write_failures) write_stderr("Chyba: " + failure + "\n");
  int status = exit_status::kPassed;
  for (const ClassRow& row : rows) {
    if (row.student.empty()) continue;
    if (!row.cost) status = std::max(status, exit_status::kNotGradable);
    else if (row.total < row.max_points) status = std::max(status, exit_status::kFailed);
  }
  std::string csv;
  std::vector<ClassRow> all_rows = rows;
  if (table) {
    // The student's row replaces the one in the table, or joins it.
    const std::string row_text = class_csv_row(rows.front(), seed);
    bool replaced = false;
    csv = std::string(table->records[0].raw);
    for (std::size_t r = 1; r < table->records.size(); ++r) {
      const CsvRecord& record = table->records[r];
      if (!record.cells.empty() && record.cells[0] == *options.only) {
        csv += row_text;
        replaced = true;
      } else {
        csv += record.raw;
      }
    }
    if (!replaced) csv += row_text;
    if (auto records = read_csv(csv)) {
      if (auto table_rows = rows_of_table(exercise, *records)) all_rows = std::move(*table_rows);
    }
  } else {
    csv = write_class_csv(exercise, rows, seed);
  }
  const ClassSummary summary = summarize(exercise, all_rows);
  if (options.summary_file) {
    if (auto written = write_whole_file(*options.summary_file, summary_csv(summary)); !written) {
      write_stderr("Chyba: " + written.error() + "\n");
      status = exit_status::kBadExercise;
    }
  }
  const int emitted = emit(options, csv, status);
  write_stderr(summary_text(summary));
  return write_failures.empty() ? emitted : exit_status::kBadExercise;
}

// The public tests and the points of the hidden ones, for the public file.
int command_freeze(const Options& options) {
  if (options.positional.size() != 1) return usage_error("zmraz potřebuje UKOL");
  std::filesystem::path path = options.positional[0];
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) path /= "ukol.toml";
  auto loaded = load_settled(path, Tests::All, options, nullptr);
  if (const int* status = std::get_if<int>(&loaded)) return *status;
  const Exercise& exercise = std::get<Exercise>(loaded);
  if (exercise.reference.empty()) {
    write_stderr("Chyba: úkol nemá referenční řešení (klíč reseni a soubor s ním)\n");
    return exit_status::kBadExercise;
  }
  FreezeData public_data;
  FreezeData hidden_data;
  std::uint32_t hidden_points = 0;
  for (const ExerciseTest& test : exercise.tests) {
    (test.hidden ? hidden_data : public_data).tests.push_back(&test);
    if (test.hidden) hidden_points += test.points;
  }
  public_data.hidden_points = hidden_points;
  const std::filesystem::path secret = hidden_path(path);
  std::vector<std::pair<std::filesystem::path, const FreezeData*>> files = {{path, &public_data}};
  if (std::filesystem::exists(secret, ignored)) files.emplace_back(secret, &hidden_data);
  for (const auto& [file, data] : files) {
    auto text = io::read_text_file(file.string());
    if (!text) return report_file_errors({FileError{.path = display_path(file.string()), .line = 0, .column = 0, .message = io::translate_io_error(text.error())}});
    auto frozen = freeze_text(*text, file, *data);
    if (!frozen) return report_file_errors(frozen.error());
    Options to_file = options;
    to_file.output = file.string();
    if (const int status = emit(to_file, *frozen, exit_status::kPassed); status != exit_status::kPassed) return status;
  }
  std::size_t cases = 0;
  for (const ExerciseTest& test : exercise.tests) cases += test.cases.size();
  write_stderr("Zmrazeno: testů " + std::to_string(exercise.tests.size()) + ", případů " + std::to_string(cases) +
               " (" + std::string(kToolVersion) + ").\n");
  return exit_status::kPassed;
}

int command_lint(const Options& options) {
  if (options.positional.size() != 1) return usage_error("zkontroluj potřebuje UKOL");
  std::filesystem::path path = options.positional[0];
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) path /= "ukol.toml";
  auto loaded = load_exercise(path, Tests::All);
  if (!loaded) return report_file_errors(loaded.error());
  auto public_only = load_exercise(path, Tests::Public);
  if (!public_only) return report_file_errors(public_only.error());
  const Exercise& exercise = *loaded;
  std::vector<std::string> problems;
  std::set<std::string> names;
  std::uint32_t hidden_points = 0;
  for (const ExerciseTest& test : exercise.tests) {
    if (!names.insert(test.name).second) problems.push_back("dva testy se jmenují „" + test.name + "“");
    if (test.hidden) hidden_points += test.points;
    if (!test.hidden && test.random && !test.random->seed) {
      problems.push_back("veřejný test „" + test.name + "“: náhodné testy ve veřejném souboru potřebují „seed“");
    }
    const bool live = test.random && !test.random->seed;
    if (!live && (test.cases.empty() || std::ranges::any_of(test.cases, [](const TestCase& c) { return !c.expected; }))) {
      problems.push_back("test „" + test.name + "“ není zmrazený; spusťte „trevalo-ukol zmraz“");
    }
  }
  if (public_only->unseen_hidden_points != hidden_points) {
    problems.push_back("ukol.toml uvádí skryte_body = " + std::to_string(public_only->unseen_hidden_points) +
                       ", skryté testy mají " + std::to_string(hidden_points) + " b.; spusťte „trevalo-ukol zmraz“");
  }
  if (exercise.task.empty()) problems.push_back("úkol nemá zadání (klíč zadani)");
  std::string summary;
  if (exercise.reference.empty()) {
    summary = "bez referenčního řešení (zmrazené výsledky nejde ověřit)";
  } else {
    // The frozen outcomes must be what the reference gives now.
    Exercise fresh = exercise;
    for (ExerciseTest& test : fresh.tests) {
      for (TestCase& test_case : test.cases) test_case.expected.reset();
    }
    if (auto settled = settle(fresh, options.seed.value_or(0)); !settled) {
      problems.push_back(settled.error().message());
    } else {
      for (std::size_t k = 0; k < exercise.tests.size(); ++k) {
        const auto& frozen = exercise.tests[k].cases;
        for (std::size_t c = 0; c < frozen.size() && c < fresh.tests[k].cases.size(); ++c) {
          if (frozen[c].expected && !satisfies(*fresh.tests[k].cases[c].expected, *frozen[c].expected)) {
            problems.push_back("test „" + exercise.tests[k].name + "“, případ " + std::to_string(c + 1) +
                               ": zmrazený výsledek neodpovídá řešení; spusťte „trevalo-ukol zmraz“");
            break;
          }
        }
      }
      const CheckReport report = check(fresh, fresh.reference);
      summary = "řešení: " + cost_text(report.cost) + ", " + std::to_string(report.points) + " z " +
                std::to_string(report.max_points) + " b.";
      if (!report.all_passed()) problems.push_back("referenční řešení neprojde všemi testy a limity");
    }
  }
  if (!problems.empty()) {
    std::string text;
    for (const std::string& problem : problems) text += display_path(path.string()) + ": " + problem + "\n";
    write_stderr(text);
    return exit_status::kBadExercise;
  }
  std::uint32_t public_points = exercise.limit_points;
  for (const ExerciseTest& test : exercise.tests) {
    if (!test.hidden) public_points += test.points;
  }
  return emit(options,
              "Úkol " + exercise.id + " (verze " + std::to_string(exercise.version) + ") je v pořádku: testů " +
                  std::to_string(exercise.tests.size()) + ", veřejné " + std::to_string(public_points) +
                  " b., skryté " + std::to_string(hidden_points) + " b.; " + summary + "\n",
              exit_status::kPassed);
}

int command_bundle(const Options& options) {
  if (options.positional.size() != 1) return usage_error("balicek potřebuje UKOL");
  auto loaded = load_exercise(options.positional[0], Tests::Public);
  if (!loaded) return report_file_errors(loaded.error());
  const Exercise& exercise = *loaded;
  using nlohmann::ordered_json;
  ordered_json tests = ordered_json::array();
  for (const ExerciseTest& test : exercise.tests) {
    ordered_json cases = ordered_json::array();
    for (const TestCase& test_case : test.cases) {
      if (!test_case.expected) {
        write_stderr("Chyba: test „" + test.name + "“ není zmrazený; spusťte „trevalo-ukol zmraz“\n");
        return exit_status::kBadExercise;
      }
      ordered_json expected = {{"druh", test_case.expected->kind == Outcome::Kind::Line ? "radek" : "chyba"},
                               {"text", test_case.expected->text}};
      if (test_case.expected->kind != Outcome::Kind::Line) expected["kod"] = test_case.expected->status;
      cases.push_back({{"vstup", test_case.input.text},
                       {"jadra", test_case.input.cores ? ordered_json(*test_case.input.cores) : ordered_json(nullptr)},
                       {"ocekavano", expected}});
    }
    tests.push_back({{"nazev", test.name}, {"body", test.points}, {"pripady", cases}});
  }
  const auto optional = [](const std::optional<std::size_t>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
  };
  const ordered_json bundle = {{"format", "trevalo-ukol-balicek/1"},
                               {"nastroj", std::string(kToolVersion)},
                               {"id", exercise.id},
                               {"verze", exercise.version},
                               {"nazev", exercise.title},
                               {"zadani", exercise.task},
                               {"max_instrukci", optional(exercise.max_instructions)},
                               {"max_presunu", optional(exercise.max_moves)},
                               {"body_za_limity", exercise.limit_points},
                               {"max_prace", exercise.work_cap},
                               {"skryte_body", exercise.unseen_hidden_points},
                               {"testy", tests}};
  return emit(options, bundle.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n",
              exit_status::kPassed);
}

}  // namespace

int run_ukol(int argc, char** argv) {
  try {
    auto parsed = parse_options(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const Options& options = std::get<Options>(parsed);
    if (options.command == "over") return command_over(options);
    if (options.command == "hodnot") return command_grade(options);
    if (options.command == "zmraz") return command_freeze(options);
    if (options.command == "zkontroluj") return command_lint(options);
    if (options.command == "balicek") return command_bundle(options);
    return usage_error("neznámý příkaz " + in_quotes(options.command));
  } catch (const std::bad_alloc&) {
    write_stderr("Chyba: " + io::translate_io_error(std::make_error_code(std::errc::not_enough_memory)) + "\n");
    return exit_status::kNotGradable;
  }
}

}  // namespace trevalo::ukol
