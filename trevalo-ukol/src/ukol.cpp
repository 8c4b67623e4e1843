#include "ukol.hpp"

#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "class_table.hpp"
#include "grade.hpp"
#include "platforms.hpp"
#include "reports.hpp"
#include "trevalo/driver.hpp"
#include "trevalo/exercise_bundle.hpp"
#include "trevalo/exercise_file.hpp"
#include "trevalo/exercise_search.hpp"
#include "trevalo/exercise_text.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/options.hpp"
#include "trevalo/platform/output_file.hpp"
#include "trevalo/platform/style.hpp"
#include "trevalo/platform/text.hpp"
#include "trevalo/platform/untrusted_text.hpp"

namespace trevalo::ukol {

namespace {

struct Options {
  std::string command;
  std::vector<std::string> positional;
  Format format = Format::Text;
  std::optional<std::string> output;
  std::optional<std::string> json_folder;
  std::optional<std::string> feedback_folder;
  std::optional<std::string> summary_file;
  std::optional<std::string> only;
  std::optional<std::string> image;  // --obraz
  std::optional<std::uint64_t> seed;
  std::optional<std::uint64_t> hint;  // over --napoveda N
  // 0 stands for "not given": the parser refuses --jobs 0, so the value cannot come from the user.
  unsigned jobs = 0;
};

int command_over(const Options& options);
int command_grade(const Options& options);
int command_freeze(const Options& options);
int command_lint(const Options& options);
int command_bundle(const Options& options);
int command_platform(const Options& options);

// A command: its row of the usage text (the name first), what each of its
// required arguments is when missing, how many it takes at most, and the
// function that runs it.
struct Command {
  options::Entry usage;
  std::array<std::string_view, 2> required;
  std::size_t most;
  int (*run)(const Options&);

  [[nodiscard]] std::string_view name() const {
    return usage.entry.substr(0, usage.entry.find(' '));
  }
};

constexpr std::string_view kExerciseMissing = "nebyla uvedena cesta k úkolu";

const Command kCommands[] = {
    {{"over PROGRAM [UKOL]",
      "Zkontroluje program veřejnými testy úkolu (bez UKOL\n"
      "hledá ukol.toml ve složce programu a nad ní)"},
     {"nebyla uvedena cesta k programu", {}},
     2,
     command_over},
    {{"hodnot UKOL ODEVZDANE",
      "Ohodnotí všechny programy ve složce ODEVZDANE (soubor\n"
      "nebo složku na studenta) veřejnými i skrytými testy:\n"
      "tabulka CSV s řádkem na každou položku složky, souhrn\n"
      "třídy na chybový výstup; je-li ODEVZDANE soubor,\n"
      "ohodnotí jen ten"},
     {kExerciseMissing, "nebyla uvedena cesta k odevzdaným programům"},
     2,
     command_grade},
    {{"zmraz UKOL",
      "Spustí referenční řešení a zapíše očekávané výsledky\n"
      "do ukol.toml a ukol.skryte.toml"},
     {kExerciseMissing, {}},
     1,
     command_freeze},
    {{"zkontroluj UKOL", "Zkontroluje soubory úkolu a zmrazené výsledky"},
     {kExerciseMissing, {}},
     1,
     command_lint},
    {{"balicek UKOL",
      "Vypíše veřejnou část úkolu jako JSON pro hřiště\n"
      "(bez skrytých testů a bez řešení)"},
     {kExerciseMissing, {}},
     1,
     command_bundle},
    {{"platforma PLATFORMA UKOL",
      "Zapíše do -o vše, co platforma potřebuje k hodnocení\n"
      "úkolu (i se skrytými testy a statickým trevalo-ukol):\n"
      "gradescope (autograder.zip), prairielearn (složka\n"
      "otázky a obrazu), coderunner (složka se šablonou)"},
     {"nebyla uvedena platforma (gradescope, prairielearn, coderunner)", kExerciseMissing},
     2,
     command_platform},
};

enum class OptionId : std::uint8_t {
  Format,
  Output,
  Json,
  Feedback,
  Summary,
  Only,
  Seed,
  Hint,
  Jobs,
  Image,
  Help,
  Version
};

constexpr options::Option kOptions[] = {
    {'f', "format", "FORMÁT",
     "Podoba zprávy (over, hodnot jednoho programu):\n"
     "text (výchozí), json, gradescope, coderunner,\n"
     "prairielearn",
     static_cast<int>(OptionId::Format)},
    {'o', "output", "SOUBOR", "Zapíše výstup do souboru místo na standardní výstup",
     static_cast<int>(OptionId::Output)},
    {'\0', "json", "SLOŽKA", "(hodnot) Zapíše do složky i JSON pro každého studenta",
     static_cast<int>(OptionId::Json)},
    {'\0', "zpetna-vazba", "SLOŽKA",
     "(hodnot) Zapíše do složky zprávu pro každého studenta\n"
     "(text k vrácení, bez obsahu skrytých testů)",
     static_cast<int>(OptionId::Feedback)},
    {'\0', "souhrn", "SOUBOR", "(hodnot) Zapíše i souhrn třídy jako CSV",
     static_cast<int>(OptionId::Summary)},
    {'\0', "jen", "STUDENT",
     "(hodnot) Ohodnotí znovu jen studenta a zapíše ho do\n"
     "tabulky -o se seedem, který v ní je",
     static_cast<int>(OptionId::Only)},
    {'\0', "seed", "ČÍSLO", "Seed živých náhodných testů (jinak se zvolí a vypíše)",
     static_cast<int>(OptionId::Seed)},
    {'\0', "napoveda", "N", "(over) Ukáže pod zprávou N-tou nápovědu učitele (od 1)",
     static_cast<int>(OptionId::Hint)},
    {'j', "jobs", "POČET",
     "(hodnot) Počet vláken, 1 až 1024 (výchozí: počet\n"
     "procesorů, na kterých smí proces běžet)",
     static_cast<int>(OptionId::Jobs)},
    {'\0', "obraz", "JMÉNO",
     "(platforma prairielearn, povinný) Jméno obrazu\n"
     "hodnotitele, jak ho nahrajete na Docker Hub",
     static_cast<int>(OptionId::Image)},
    {'h', "help", {}, "Vypíše tuto nápovědu", static_cast<int>(OptionId::Help)},
    {'V', "version", {}, "Vypíše verzi", static_cast<int>(OptionId::Version)},
};

constexpr std::pair<std::string_view, Format> kFormats[] = {
    {"text", Format::Text},
    {"json", Format::Json},
    {"gradescope", Format::Gradescope},
    {"coderunner", Format::CodeRunner},
    {"prairielearn", Format::PrairieLearn},
};

constexpr std::pair<std::string_view, Platform> kPlatforms[] = {
    {"gradescope", Platform::Gradescope},
    {"prairielearn", Platform::PrairieLearn},
    {"coderunner", Platform::CodeRunner},
};

void write_usage(style::StyledStream& stream) {
  std::vector<options::Entry> commands;
  for (const Command& command : kCommands) commands.push_back(command.usage);
  const options::Usage usage{
      .synopsis = "PŘÍKAZ [ARGUMENTY] [PŘEPÍNAČE]",
      .about =
          "Úkoly s testy pro programy trevalo: kontrola programu studentem, hodnocení\n"
          "celé třídy, příprava úkolu učitelem. UKOL je soubor ukol.toml nebo složka,\n"
          "ve které je.\n",
      .entries_heading = "Příkazy:",
      .entries = commands,
      .options = kOptions,
      .notes =
          "Návratové kódy: 0 vše prošlo, 1 některý test neprošel, 2 program nejde\n"
          "hodnotit (nejde přečíst nebo přeložit), 3 chybný soubor úkolu nebo příkaz.\n",
  };
  (void)options::write_usage(stream, "trevalo-ukol", usage);
}

// A message on standard error. The tool's own words hold no control
// character but line feeds, so the platform's stand-ins change only what the
// message quotes from files, programs and arguments.
void write_stderr(std::string_view text) {
  io::FdSink err(STDERR_FILENO);
  (void)err.write_all(untrusted::shown(text));
}

// The rejected command line: the error, then the usage text, on standard
// error; status 3.
int usage_error(const Message& message) {
  style::StyledStream stream(process_sinks().err);
  (void)print_error(stream, message);
  write_usage(stream);
  (void)stream.flush();
  return exit_status::kBadExercise;
}

int usage_error(const options::Error& error) {
  return usage_error(error.message_parts());
}

// An error of a command that is well formed: the message alone.
int command_error(const std::string& message) {
  write_stderr("Chyba: " + message + "\n");
  return exit_status::kBadExercise;
}

int usage_error(const std::string& message) {
  return usage_error(Message().own(message));
}

// `text` on standard output; status 0, or 3 when it cannot be written.
int answer(const std::function<void(style::StyledStream&)>& write) {
  style::StyledStream stream(process_sinks().out);
  write(stream);
  if (!stream.flush()) return exit_status::kBadExercise;
  return exit_status::kPassed;
}

std::string in_quotes(std::string_view text) {
  return "„" + display_path(text) + "“";
}

// Parses the command line; an error or help ends here with its status.
std::variant<Options, int> parse_options(int argc, char** argv) {
  Options options;
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  options::Reader reader(arguments, kOptions);
  for (;;) {
    auto next = reader.next();
    if (!next) return usage_error(next.error());
    if (!*next) break;
    const options::Item& item = **next;
    if (item.option == nullptr) {
      if (options.command.empty())
        options.command = item.value;
      else
        options.positional.emplace_back(item.value);
      continue;
    }
    switch (static_cast<OptionId>(item.option->id)) {
      case OptionId::Help:
        return answer(write_usage);
      case OptionId::Version:
        return answer([](style::StyledStream& stream) {
          (void)stream.write(kToolVersion);
          (void)stream.write("\n");
        });
      case OptionId::Format: {
        const auto* found =
            std::ranges::find(kFormats, item.value, &std::pair<std::string_view, Format>::first);
        if (found == std::end(kFormats)) {
          std::string allowed;
          for (const auto& [name, format] : kFormats)
            allowed += (allowed.empty() ? "" : ", ") + std::string(name);
          return usage_error(options::Error{options::Error::Kind::InvalidValue,
                                            text::to_lossy_utf8(item.value), allowed});
        }
        options.format = found->second;
        break;
      }
      case OptionId::Output:
        options.output = std::string(item.value);
        break;
      case OptionId::Json:
        options.json_folder = std::string(item.value);
        break;
      case OptionId::Feedback:
        options.feedback_folder = std::string(item.value);
        break;
      case OptionId::Summary:
        options.summary_file = std::string(item.value);
        break;
      case OptionId::Only:
        options.only = std::string(item.value);
        break;
      case OptionId::Image:
        options.image = std::string(item.value);
        break;
      case OptionId::Seed: {
        const auto seed = options::parse_count(item.value);
        if (!seed) return usage_error(seed.error());
        options.seed = *seed;
        break;
      }
      case OptionId::Hint: {
        const auto hint = options::parse_count(item.value);
        if (!hint) return usage_error(hint.error());
        options.hint = *hint;
        break;
      }
      case OptionId::Jobs: {
        const auto jobs = options::parse_count(item.value);
        if (!jobs) return usage_error(jobs.error());
        if (*jobs == 0 || *jobs > 1024) {
          return usage_error(
              options::Error{options::Error::Kind::InvalidValue, std::string(item.value)});
        }
        options.jobs = static_cast<unsigned>(*jobs);
        break;
      }
    }
  }
  if (options.command.empty()) {
    return usage_error(
        options::Error{options::Error::Kind::ArgumentMissing, "nebyl uveden příkaz"});
  }
  return options;
}

// Replaces the file at `path` whole with `text`.
std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view text) {
  if (auto written = io::write_output_file(path, text); !written) {
    return std::unexpected("nepodařilo se zapsat " + in_quotes(path) + ": " +
                           io::describe_io_error(written.error()));
  }
  return {};
}

// Writes `text` to the -o file (replacing it whole, a device written in
// place) or to standard output.
int emit(const Options& options, std::string_view text, int status) {
  if (options.output) {
    if (auto written = io::write_output_file(*options.output, text); !written) {
      write_stderr("Chyba: nepodařilo se zapsat " + in_quotes(*options.output) + ": " +
                   io::describe_io_error(written.error()) + "\n");
      return exit_status::kBadExercise;
    }
    return status;
  }
  io::FdSink out(STDOUT_FILENO);
  if (auto written = out.write_all(text); !written) {
    write_stderr("Chyba: " + io::describe_io_error(written.error()) + "\n");
    return exit_status::kBadExercise;
  }
  return status;
}

// Joins the errors into one write, one per line, and gives the status to end with.
int report_file_errors(const std::vector<FileError>& errors) {
  std::string text;
  for (const FileError& error : errors) text += error.text() + "\n";
  write_stderr(text);
  return exit_status::kBadExercise;
}

// Two 32-bit draws make one 64-bit number, and the mask clears the top bit, so the seed also fits
// a signed 64-bit integer. The result can be given back through --seed, which accepts that whole
// range.
std::uint64_t fresh_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32 | device()) & 0x7FFF'FFFF'FFFF'FFFFULL;
}

// A live group is a random one with neither a fixed seed nor stored cases. Only such a group makes
// the outcome depend on the seed of this run.
bool has_live_groups(const Exercise& exercise) {
  for (const ExerciseTest& test : exercise.tests) {
    if (test.random && !test.random->seed && test.cases.empty()) return true;
  }
  return false;
}

// Gradability is asked first: a program that could not be graded gets its own status and is not
// reported as one that failed its tests.
int status_of(const CheckReport& report) {
  if (!report.gradable) return exit_status::kNotGradable;
  return report.all_passed() ? exit_status::kPassed : exit_status::kFailed;
}

// Loads an exercise with its expected outcomes settled; an error ends with status 3.
std::variant<Exercise, int> load_settled(const std::filesystem::path& path, Tests tests,
                                         const Options& options,
                                         std::optional<std::uint64_t>* used_seed,
                                         Frozen frozen = Frozen::Read) {
  auto exercise = load_exercise(path, tests, frozen);
  if (!exercise) return report_file_errors(exercise.error());
  const bool live = has_live_groups(*exercise);
  const std::uint64_t seed = options.seed.value_or(live ? fresh_seed() : 0);
  if (live && used_seed != nullptr) {
    *used_seed = seed;
    write_stderr("Živé náhodné testy ze seedu " + std::to_string(seed) +
                 " (zopakujete je přepínačem --seed " + std::to_string(seed) + ").\n");
  }
  if (auto settled = settle(*exercise, seed); !settled) {
    std::string message = settled.error().message();
    if (settled.error().kind == SettleError::Kind::NoReference)
      message += "; učitel má spustit „trevalo-ukol zmraz“";
    write_stderr("Chyba: " + message + "\n");
    return exit_status::kBadExercise;
  }
  return std::move(*exercise);
}

int command_over(const Options& options) {
  const std::string& program_path = options.positional[0];
  std::filesystem::path exercise_path;
  if (options.positional.size() == 2) {
    exercise_path = exercise_file_path(options.positional[1]);
  } else if (auto found = find_exercise_file(program_path)) {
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
  if (options.hint && (*options.hint == 0 || *options.hint > model.hints.size())) {
    return command_error(no_such_hint(static_cast<std::size_t>(*options.hint), model.hints.size()));
  }
  const CheckReport report = check(model, *program);
  const Checked checked{.program = display_path(program_path),
                        .exercise_file = display_path(exercise_path.string()),
                        .exercise = &model,
                        .report = &report,
                        .seed = std::nullopt,
                        .problem = {},
                        .hint = options.hint ? static_cast<std::size_t>(*options.hint) : 0};
  return emit(options, write_report(options.format, checked), status_of(report));
}

// The one class table of a --jen run: the CSV as it stands, its rows, and the
// seed its live tests were generated from.
struct ExistingTable {
  std::string text;
  std::vector<CsvRecord> records;
  std::optional<std::uint64_t> seed;
};

// The largest class table --jen reads back.
constexpr std::size_t kMaxTableBytes = std::size_t{256} << 20;

// Reads the -o table that --jen re-grades into; it must be this exercise's.
std::variant<ExistingTable, int> read_existing_table(const Options& options) {
  if (!options.output)
    return usage_error("--jen potřebuje -o s tabulkou třídy, do které studenta zapíše");
  auto plain = load_exercise(options.positional[0], Tests::All);
  if (!plain) return report_file_errors(plain.error());
  ExistingTable table;
  // The table this tool wrote: a regular file, never a FIFO waited on.
  const io::ReadOptions read_options{
      .utf8 = true, .regular_only = true, .max_bytes = kMaxTableBytes};
  auto text = io::read_file(*options.output, read_options);
  if (!text) {
    write_stderr("Chyba: tabulku " + in_quotes(*options.output) +
                 " nejde přečíst: " + io::describe_read_error(text.error(), read_options) +
                 " (nejdřív ohodnoťte celou třídu)\n");
    return exit_status::kBadExercise;
  }
  table.text = std::move(*text);
  auto records = read_csv(table.text);
  if (!records) {
    write_stderr("Chyba: " + in_quotes(*options.output) + " není tabulka CSV: " + records.error() +
                 "\n");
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
    const auto seed = options::parse_count(cells[seed_column]);
    if (!seed || (table.seed && *table.seed != *seed)) {
      write_stderr("Chyba: tabulka " + in_quotes(*options.output) + ", řádek " +
                   std::to_string(r + 1) + ": neplatný nebo jiný seed " +
                   in_quotes(cells[seed_column]) + "\n");
      return exit_status::kBadExercise;
    }
    table.seed = *seed;
  }
  if (!table.seed && has_live_groups(*plain)) {
    // A fresh seed would give this student other tests than the class had.
    write_stderr("Chyba: tabulka " + in_quotes(*options.output) +
                 " neuvádí seed živých náhodných testů; ohodnoťte celou třídu znovu\n");
    return exit_status::kBadExercise;
  }
  if (options.seed && table.seed && *options.seed != *table.seed) {
    write_stderr("Chyba: tabulka byla hodnocena se seedem " + std::to_string(*table.seed) +
                 ", ne " + std::to_string(*options.seed) + "; přepínač --seed vynechte\n");
    return exit_status::kBadExercise;
  }
  return table;
}

int command_grade(const Options& given) {
  const std::filesystem::path target = given.positional[1];
  std::error_code ignored;
  // A platform's report is of one submission: a folder given with it is one
  // student's hand-in, not a class.
  const bool platform_format = given.format == Format::Gradescope ||
                               given.format == Format::PrairieLearn ||
                               given.format == Format::CodeRunner;
  const bool class_folder = std::filesystem::is_directory(target, ignored) && !platform_format;
  if (given.only && !class_folder) return usage_error("--jen patří k hodnocení složky třídy");
  if (class_folder) {
    // What the tool writes must never be graded as a student on the next run.
    for (const auto& output :
         {given.output, given.json_folder, given.feedback_folder, given.summary_file}) {
      if (output && lies_within(*output, target)) {
        return command_error("výstup " + in_quotes(*output) + " je ve složce odevzdaných prací " +
                             in_quotes(target.string()) +
                             ", kde by se příště hodnotil jako odevzdání; zapište ho jinam");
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
    // A platform's folder holds the program under any name.
    auto file = std::filesystem::is_directory(target, ignored)
                    ? submitted_program(target)
                    : std::expected<std::filesystem::path, std::string>(target);
    auto program = file ? read_submission(*file, Links::Refuse)
                        : std::expected<std::string, std::string>(std::unexpected(file.error()));
    const CheckReport report =
        check(exercise, program ? std::string_view(*program) : std::string_view());
    const Checked checked{
        .program = display_path(file.value_or(target).string()),
        .exercise_file = display_path(exercise_file_path(options.positional[0]).string()),
        .exercise = &exercise,
        .report = &report,
        .seed = seed,
        .problem = program ? std::string() : program.error()};
    return emit(options, write_report(options.format, checked), status_of(report));
  }
  auto found = find_submissions(target);
  if (!found) return usage_error(found.error());
  std::vector<Submission> submissions = std::move(*found);
  if (options.only) {
    std::erase_if(submissions, [&](const Submission& submission) {
      return submission.student != *options.only;
    });
    if (submissions.empty()) {
      return command_error("ve složce " + in_quotes(target.string()) + " není student " +
                           in_quotes(*options.only));
    }
  }
  for (const auto& folder : {options.json_folder, options.feedback_folder}) {
    if (folder) std::filesystem::create_directories(*folder, ignored);
  }
  std::mutex failures_lock;
  std::vector<std::string> write_failures;
  const auto write = [&](const std::optional<std::string>& folder, const std::string& name,
                         std::string_view text) {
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
    const std::filesystem::path& program =
        submission.program.empty() ? submission.path : submission.program;
    Checked checked{
        .program = display_path(program.string()),
        .exercise_file = display_path(exercise_file_path(options.positional[0]).string()),
        .exercise = &exercise,
        .report = &entry.report,
        .seed = seed,
        .problem = entry.problem,
        .student = submission.student,
        .entry = submission.shown};
    if (options.json_folder)
      write(options.json_folder, submission.student + ".json", write_report(Format::Json, checked));
    if (options.feedback_folder) {
      // The student sees the program by the name it was handed in under.
      checked.program = submission.shown;
      if (program != submission.path)
        checked.program += "/" + display_path(program.filename().string());
      write(options.feedback_folder, submission.student + ".txt",
            write_report(Format::Feedback, checked));
    }
  };
  const std::vector<ClassRow> rows = grade_class(exercise, submissions, options.jobs, each);
  for (const std::string& failure : write_failures) write_stderr("Chyba: " + failure + "\n");
  int status = exit_status::kPassed;
  for (const ClassRow& row : rows) {
    if (row.student.empty()) continue;
    if (!row.cost)
      status = std::max(status, exit_status::kNotGradable);
    else if (row.total < row.max_points)
      status = std::max(status, exit_status::kFailed);
  }
  std::string csv;
  std::vector<ClassRow> all_rows = rows;
  if (table) {
    // The student's row replaces the one in the table, or joins it.
    const std::string row_text = class_csv_row(rows.front(), seed);
    // The student's cell as the table holds it (formula-safe, like "'=1+1").
    const auto written = read_csv(row_text);
    const std::string cell =
        written && !written->empty() ? written->front().cells.front() : *options.only;
    bool replaced = false;
    csv = std::string(table->records[0].raw);
    for (std::size_t r = 1; r < table->records.size(); ++r) {
      const CsvRecord& record = table->records[r];
      if (!record.cells.empty() && record.cells[0] == cell) {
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
  const std::filesystem::path path = exercise_file_path(options.positional[0]);
  std::error_code ignored;
  // Read as the teacher wrote it, so every outcome is the reference's of now
  // and the random groups are drawn afresh from their specs.
  auto loaded = load_settled(path, Tests::All, options, nullptr, Frozen::Skip);
  if (const int* status = std::get_if<int>(&loaded)) return *status;
  Exercise& exercise = std::get<Exercise>(loaded);
  if (exercise.reference.empty()) {
    write_stderr("Chyba: úkol nemá referenční řešení (klíč reseni a soubor s ním)\n");
    return exit_status::kBadExercise;
  }
  // An outcome already written stays when the reference still satisfies it
  // (a teacher's own wording, an error without its line).
  if (auto written = load_exercise(path, Tests::All);
      written && written->tests.size() == exercise.tests.size()) {
    for (std::size_t k = 0; k < exercise.tests.size(); ++k) {
      ExerciseTest& test = exercise.tests[k];
      const ExerciseTest& before = written->tests[k];
      if (test.random || test.cases.size() != 1 || before.cases.size() != 1 ||
          !before.cases[0].expected)
        continue;
      if (satisfies(run_case(exercise.reference, test.cases[0].input, exercise.work_cap),
                    *before.cases[0].expected)) {
        test.cases[0].expected = before.cases[0].expected;
      }
    }
  }
  FreezeData public_data{.exercise = &exercise, .tests = {}, .hidden_points = std::nullopt};
  FreezeData hidden_data{.exercise = &exercise, .tests = {}, .hidden_points = std::nullopt};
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
    auto text = read_exercise_file(file);
    if (!text) return report_file_errors({std::move(text.error())});
    auto frozen = freeze_text(*text, file, *data);
    if (!frozen) return report_file_errors(frozen.error());
    Options to_file = options;
    to_file.output = file.string();
    if (const int status = emit(to_file, *frozen, exit_status::kPassed);
        status != exit_status::kPassed)
      return status;
  }
  std::size_t cases = 0;
  for (const ExerciseTest& test : exercise.tests) cases += case_count(test);
  write_stderr("Zmrazeno: testů " + std::to_string(exercise.tests.size()) + ", případů " +
               std::to_string(cases) + " (" + std::string(kToolVersion) + ").\n");
  return exit_status::kPassed;
}

int command_lint(const Options& options) {
  const std::filesystem::path path = exercise_file_path(options.positional[0]);
  auto loaded = load_exercise(path, Tests::All);
  if (!loaded) return report_file_errors(loaded.error());
  auto public_only = load_exercise(path, Tests::Public);
  if (!public_only) return report_file_errors(public_only.error());
  const Exercise& exercise = *loaded;
  std::vector<std::string> problems;
  std::set<std::string> names;
  std::uint32_t hidden_points = 0;
  for (const ExerciseTest& test : exercise.tests) {
    if (!names.insert(test.name).second)
      problems.push_back("dva testy se jmenují „" + test.name + "“");
    if (test.hidden) hidden_points += test.points;
    if (!test.hidden && test.random && !test.random->seed) {
      problems.push_back("veřejný test „" + test.name +
                         "“: náhodné testy ve veřejném souboru potřebují „seed“");
    }
    const bool live = test.random && !test.random->seed;
    if (!live && (test.cases.empty() ||
                  std::ranges::any_of(test.cases, [](const TestCase& c) { return !c.expected; }))) {
      problems.push_back("test „" + test.name + "“ není zmrazený; spusťte „trevalo-ukol zmraz“");
    }
  }
  if (public_only->unseen_hidden_points != hidden_points) {
    problems.push_back("ukol.toml uvádí skryte_body = " +
                       std::to_string(public_only->unseen_hidden_points) + ", skryté testy mají " +
                       std::to_string(hidden_points) + " b.; spusťte „trevalo-ukol zmraz“");
  }
  if (exercise.task.empty()) problems.push_back("úkol nemá zadání (klíč zadani)");
  std::string summary;
  if (exercise.reference.empty()) {
    summary = "bez referenčního řešení (zmrazené výsledky nejde ověřit)";
  } else {
    // The reference must pass every test as written: an outcome frozen or
    // written by hand is one it gives (an error by its text, and by its line
    // only where one is written).
    Exercise settled = exercise;
    if (auto ready = settle(settled, options.seed.value_or(0)); !ready) {
      problems.push_back(ready.error().message());
    } else {
      const CheckReport report = check(settled, settled.reference);
      bool test_failed = false;
      for (const TestResult& result : report.tests) {
        if (result.kind != TestResult::Kind::Test || result.passed) continue;
        test_failed = true;
        problems.push_back("test „" + result.name + "“, případ " +
                           std::to_string(result.shown_case + 1) +
                           ": zmrazený výsledek neodpovídá řešení; spusťte „trevalo-ukol zmraz“");
      }
      summary = "řešení: " + cost_text(report.cost) + ", " + std::to_string(report.points) + " z " +
                std::to_string(report.max_points) + " b.";
      if (!report.all_passed() && !test_failed)
        problems.push_back("referenční řešení nesplní limity");
    }
  }
  // An error pinned to a line fails a correct program that errs elsewhere:
  // said, since the teacher may mean it.
  std::string notes;
  for (const ExerciseTest& test : exercise.tests) {
    for (const TestCase& test_case : test.cases) {
      if (!test_case.expected) continue;
      const auto pinned = std::ranges::find_if(
          test_case.expected->errors, [](const OutcomeError& error) { return error.line > 0; });
      if (pinned == test_case.expected->errors.end()) continue;
      notes += display_path(path.string()) + ": poznámka: test „" + test.name +
               "“ čeká chybu na řádku " + std::to_string(pinned->line) +
               "; program, který tak selže na jiném řádku, neprojde (bez „Chyba na řádku N:“ platí "
               "kdekoli)\n";
      break;
    }
  }
  if (!notes.empty()) write_stderr(notes);
  if (!problems.empty()) {
    std::string text;
    for (const std::string& problem : problems)
      text += display_path(path.string()) + ": " + problem + "\n";
    write_stderr(text);
    return exit_status::kBadExercise;
  }
  std::uint32_t public_points = exercise.limit_points;
  for (const ExerciseTest& test : exercise.tests) {
    if (!test.hidden) public_points += test.points;
  }
  return emit(options,
              "Úkol " + exercise.id + " (verze " + std::to_string(exercise.version) +
                  ") je v pořádku: testů " + std::to_string(exercise.tests.size()) + ", veřejné " +
                  std::to_string(public_points) + " b., skryté " + std::to_string(hidden_points) +
                  " b.; " + summary + "\n",
              exit_status::kPassed);
}

int command_bundle(const Options& options) {
  auto loaded = load_exercise(options.positional[0], Tests::Public);
  if (!loaded) return report_file_errors(loaded.error());
  auto bundle = write_bundle(*loaded, kToolVersion);
  if (!bundle) {
    write_stderr("Chyba: " + bundle.error().message() + "\n");
    return exit_status::kBadExercise;
  }
  // The bundle may reach a terminal: its strings with the C1 controls escaped.
  return emit(options, terminal_safe_json(std::move(*bundle)), exit_status::kPassed);
}

// Writes the platform's package for the exercise: a zip for Gradescope, a
// folder for the others, each file through the safe writer.
int command_platform(const Options& options) {
  const auto* platform = std::ranges::find(kPlatforms, std::string_view(options.positional[0]),
                                           &std::pair<std::string_view, Platform>::first);
  if (platform == std::end(kPlatforms)) {
    return usage_error(options::Error{options::Error::Kind::InvalidValue,
                                      text::to_lossy_utf8(options.positional[0]),
                                      "gradescope, prairielearn, coderunner"});
  }
  if (!options.output) {
    return usage_error(platform->second == Platform::Gradescope
                           ? "uveďte -o se jménem souboru, do kterého se autograder zapíše (např. "
                             "-o autograder.zip)"
                           : "uveďte -o se složkou, do které se balíček zapíše");
  }
  // No default: PrairieLearn pulls the image by this name, and a name no one
  // pushed would fail every student's grading.
  if (platform->second == Platform::PrairieLearn && !options.image) {
    return usage_error(
        "uveďte --obraz se jménem, pod kterým obraz hodnotitele nahrajete na Docker Hub "
        "(např. --obraz docker.io/ucitel/trevalo-ukol:" TREVALO_VERSION ")");
  }
  const std::string image = options.image.value_or("");
  if ((platform->second == Platform::PrairieLearn && image.empty()) ||
      image.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._-/:@") != std::string::npos) {
    return usage_error(
        options::Error{options::Error::Kind::InvalidValue, text::to_lossy_utf8(image)});
  }
  const std::filesystem::path path = exercise_file_path(options.positional[1]);
  // Only a frozen exercise grades on the platform: every problem is told here,
  // not to each student there.
  auto loaded = load_settled(path, Tests::All, options, nullptr);
  if (const int* status = std::get_if<int>(&loaded)) return *status;
  auto files = exercise_files(path);
  if (!files) return report_file_errors(files.error());
  auto binary = static_binary();
  if (!binary) return command_error(binary.error());
  const PackageSource source{.exercise_file = path,
                             .exercise = &std::get<Exercise>(loaded),
                             .files = std::move(*files),
                             .binary = std::move(*binary),
                             .image = image};
  auto package = platform_package(platform->second, source);
  if (!package) return command_error(package.error());
  if (platform->second == Platform::Gradescope) {
    if (auto written = write_whole_file(*options.output, zip_archive(*package)); !written) {
      return command_error(written.error());
    }
  } else {
    for (const PackageFile& file : *package) {
      const std::filesystem::path target = std::filesystem::path(*options.output) / file.path;
      std::error_code error;
      std::filesystem::create_directories(target.parent_path(), error);
      if (error) {
        return command_error("nepodařilo se vytvořit složku " +
                             in_quotes(target.parent_path().string()) + ": " +
                             io::describe_io_error(error));
      }
      if (auto written = write_whole_file(target.string(), file.bytes); !written)
        return command_error(written.error());
      if (file.executable) {
        std::filesystem::permissions(
            target,
            std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                std::filesystem::perms::others_exec,
            error);
        if (error) {
          return command_error("nepodařilo se nastavit spustitelnost " +
                               in_quotes(target.string()) + ": " + io::describe_io_error(error));
        }
      }
    }
  }
  write_stderr("Zapsáno do " + in_quotes(*options.output) + ": " + std::to_string(package->size()) +
               " souborů pro " + std::string(platform->first) + ".\n");
  return exit_status::kPassed;
}

// The image's entry point in a PrairieLearn container: grades the one
// submission under /grade and always leaves results.json, so that a broken
// grader shows as one to the student too, with no attempt used.
int run_prairielearn() {
  const char* root_variable = std::getenv(kRootVariable);
  const std::string root = root_variable == nullptr ? "" : root_variable;
  const std::string results = root + "/grade/results/results.json";
  std::error_code ignored;
  std::filesystem::create_directories(root + "/grade/results", ignored);
  std::filesystem::remove(results, ignored);
  Options options;
  options.command = "hodnot";
  options.positional = {root + "/grade/tests", root + "/grade/student"};
  options.format = Format::PrairieLearn;
  options.output = results;
  int status = exit_status::kBadExercise;
  try {
    status = command_grade(options);
  } catch (const std::bad_alloc&) {
    write_stderr("Chyba: " +
                 io::describe_io_error(std::make_error_code(std::errc::not_enough_memory)) + "\n");
  }
  if (status <= exit_status::kNotGradable && std::filesystem::exists(results, ignored))
    return exit_status::kPassed;
  if (!write_whole_file(results, prairielearn_failure(status))) return exit_status::kBadExercise;
  return exit_status::kPassed;
}

}  // namespace

int run_ukol(int argc, char** argv) {
  // Called by that name with no argument, the binary is PrairieLearn's grader.
  if (argc == 1 && std::filesystem::path(argv[0]).filename() == kPrairieLearnEntry)
    return run_prairielearn();
  try {
    auto parsed = parse_options(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const Options& options = std::get<Options>(parsed);
    const auto* command =
        std::ranges::find(kCommands, std::string_view(options.command), &Command::name);
    if (command == std::end(kCommands)) {
      return usage_error(options::Error{options::Error::Kind::UnknownCommand,
                                        text::to_lossy_utf8(options.command)});
    }
    for (std::size_t k = options.positional.size(); k < command->required.size(); ++k) {
      if (!command->required[k].empty()) {
        return usage_error(options::Error{options::Error::Kind::ArgumentMissing,
                                          std::string(command->required[k])});
      }
    }
    if (options.positional.size() > command->most) {
      return usage_error(options::Error{options::Error::Kind::SurplusArgument,
                                        text::to_lossy_utf8(options.positional[command->most])});
    }
    return command->run(options);
  } catch (const std::bad_alloc&) {
    write_stderr("Chyba: " +
                 io::describe_io_error(std::make_error_code(std::errc::not_enough_memory)) + "\n");
    return exit_status::kNotGradable;
  }
}

}  // namespace trevalo::ukol
