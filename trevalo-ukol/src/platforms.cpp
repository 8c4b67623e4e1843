#include "platforms.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include <nlohmann/json.hpp>

#include "trevalo/exercise_file.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/untrusted_text.hpp"

namespace trevalo::ukol {

namespace {

// The largest binary a package takes in (a static trevalo-ukol is a few MiB).
constexpr std::size_t kMaxBinaryBytes = std::size_t{512} << 20;

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char byte : bytes)
    crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xff] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFU;
}

std::uint64_t read_le(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t k = size; k-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

std::expected<std::string, std::string> read_binary(const std::filesystem::path& path) {
  const io::ReadOptions options{.utf8 = false, .regular_only = true, .max_bytes = kMaxBinaryBytes};
  auto bytes = io::read_file(path.string(), options);
  if (!bytes) return std::unexpected(io::describe_read_error(bytes.error(), options));
  return std::move(*bytes);
}

// A 64-bit FNV-1a hash, for names that stay the same from run to run.
std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = 0xcbf29ce484222325ULL) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The question's UUID, derived from the exercise's id so that a package made
// again updates the same question (a version-8 UUID: its bits are our own).
std::string question_uuid(std::string_view id) {
  std::uint64_t high = fnv1a("trevalo-ukol/prairielearn/" + std::string(id));
  std::uint64_t low = fnv1a(id, high);
  high = (high & ~0xF000ULL) | 0x8000ULL;
  low = (low & ~(0xC000ULL << 48)) | (0x8000ULL << 48);
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (int k = 15; k >= 0; --k) {
    const std::uint64_t word = k >= 8 ? high : low;
    const auto byte = static_cast<unsigned>((word >> ((k % 8) * 8)) & 0xff);
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xf]);
    if (k == 12 || k == 10 || k == 8 || k == 6) out.push_back('-');
  }
  return out;
}

// The package's name of an exercise file: the exercise itself is always
// ukol.toml (and its hidden tests ukol.skryte.toml), so the wrappers need
// not know what the teacher called it.
std::string packaged_name(const PackageSource& source, const std::filesystem::path& file) {
  if (file == source.exercise_file.filename()) return "ukol.toml";
  if (file == hidden_path(source.exercise_file).filename()) return "ukol.skryte.toml";
  return file.generic_string();
}

std::expected<std::vector<PackageFile>, std::string> exercise_package(const PackageSource& source,
                                                                      std::string_view folder) {
  std::vector<PackageFile> files;
  const std::filesystem::path base = source.exercise_file.parent_path();
  for (const std::filesystem::path& file : source.files) {
    auto bytes = read_binary(base / file);
    if (!bytes)
      return std::unexpected("soubor úkolu „" + file.string() +
                             "“ nejde přečíst: " + bytes.error());
    files.push_back(
        {.path = std::string(folder) + packaged_name(source, file), .bytes = std::move(*bytes)});
  }
  return files;
}

constexpr std::string_view kGradescopeSetup = R"(#!/bin/sh
# Gradescope spustí tento skript jednou při sestavení obrazu. Nic se
# neinstaluje: trevalo-ukol vedle něj je statický program, který běží na
# každém x86-64 Linuxu. Jen se ověří, že úkol je v pořádku.
# (TREVALO_KOREN přesune /autograder jinam, pro zkoušku mimo Gradescope.)
set -eu
koren="${TREVALO_KOREN:-}"
zdroj="$koren/autograder/source"
chmod 755 "$zdroj/trevalo-ukol" "$zdroj/run_autograder"
"$zdroj/trevalo-ukol" zkontroluj "$zdroj/ukol/ukol.toml"
)";

// Always writes results.json and ends with 0: the verdict is in the file,
// and a status other than 0 would tell Gradescope that the grader broke.
constexpr std::string_view kGradescopeRun = R"(#!/bin/sh
# Gradescope spustí tento skript pro každé odevzdání. Ohodnotí jediný program
# v odevzdání (s jakýmkoli jménem) a vždy zapíše results.json: i když student
# nic neodevzdal, odevzdal víc souborů nebo hodnocení selhalo.
# (TREVALO_KOREN přesune /autograder jinam, pro zkoušku mimo Gradescope.)
koren="${TREVALO_KOREN:-}"
zdroj="$koren/autograder/source"
vysledky="$koren/autograder/results"
mkdir -p "$vysledky"
rm -f "$vysledky/results.json"
"$zdroj/trevalo-ukol" hodnot "$zdroj/ukol/ukol.toml" "$koren/autograder/submission" \
  --format gradescope -o "$vysledky/results.json"
kod=$?
if [ "$kod" -gt 2 ] || [ ! -s "$vysledky/results.json" ]; then
  printf '{"score": 0, "output_format": "text", "output": "%s (kód %d). %s\\n"}\n' \
    "Odevzdání se nepodařilo ohodnotit: hodnoticí program skončil chybou" "$kod" \
    "Za chybu nemůžete, dejte vědět vyučujícímu. Odevzdává se jeden soubor s programem (např. reseni.trv)." \
    > "$vysledky/results.json"
fi
exit 0
)";

std::expected<std::vector<PackageFile>, std::string> gradescope_package(
    const PackageSource& source) {
  std::vector<PackageFile> files = {
      {.path = "setup.sh", .bytes = std::string(kGradescopeSetup), .executable = true},
      {.path = "run_autograder", .bytes = std::string(kGradescopeRun), .executable = true},
      {.path = "trevalo-ukol", .bytes = source.binary, .executable = true},
  };
  auto exercise = exercise_package(source, "ukol/");
  if (!exercise) return std::unexpected(exercise.error());
  std::ranges::move(*exercise, std::back_inserter(files));
  return files;
}

std::expected<std::vector<PackageFile>, std::string> prairielearn_package(
    const PackageSource& source) {
  const Exercise& exercise = *source.exercise;
  const std::string question = "questions/" + exercise.id + "/";
  using nlohmann::ordered_json;
  const ordered_json info = {{"uuid", question_uuid(exercise.id)},
                             {"title", exercise.title.empty() ? exercise.id : exercise.title},
                             {"topic", "trevalo"},
                             {"tags", ordered_json::array({"trevalo", exercise.id})},
                             {"type", "v3"},
                             {"singleVariant", true},
                             {"gradingMethod", "External"},
                             {"externalGradingOptions",
                              {{"enabled", true},
                               {"image", source.image},
                               {"entrypoint", "/" + std::string(kPrairieLearnEntry)},
                               {"timeout", 30}}}};
  // question.html is a Mustache template: the task's own braces must stay
  // text, so the delimiters change to ones a task does not hold.
  const std::string html =
      "<pl-question-panel>\n{{=<%<% %>%>=}}\n<markdown>\n" + exercise.task +
      (exercise.task.ends_with('\n') ? "" : "\n") +
      "</markdown>\n<%<%={{ }}=%>%>\n</pl-question-panel>\n\n"
      "<pl-file-editor file-name=\"reseni.trv\" ace-mode=\"ace/mode/text\"></pl-file-editor>\n\n"
      "<pl-submission-panel>\n  <pl-external-grader-results></pl-external-grader-results>\n"
      "  <pl-file-preview></pl-file-preview>\n</pl-submission-panel>\n";
  const std::string containerfile =
      "# Obraz hodnotitele úkolu „" + exercise.id +
      "“ pro PrairieLearn: jen statický trevalo-ukol, bez základního\n"
      "# obrazu a bez shellu. Sestavení: podman build --platform linux/amd64 -t " +
      source.image +
      " .\n"
      "FROM scratch\n"
      "COPY " +
      std::string(kPrairieLearnEntry) + " /" + std::string(kPrairieLearnEntry) +
      "\n"
      "ENTRYPOINT [\"/" +
      std::string(kPrairieLearnEntry) + "\"]\n";
  std::vector<PackageFile> files = {
      {.path = question + "info.json",
       .bytes = info.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n"},
      {.path = question + "question.html", .bytes = html},
      {.path = "obraz/Containerfile", .bytes = containerfile},
      {.path = "obraz/" + std::string(kPrairieLearnEntry),
       .bytes = source.binary,
       .executable = true},
  };
  auto tests = exercise_package(source, question + "tests/");
  if (!tests) return std::unexpected(tests.error());
  std::ranges::move(*tests, std::back_inserter(files));
  return files;
}

// The question's template: writes the answer to a file, grades it with the
// trevalo-ukol that the Jobe server has on PATH, and prints the combinator
// grader's JSON; when the tool cannot run, JSON that says so.
constexpr std::string_view kCodeRunnerTemplate =
    R"PY(# Šablona otázky CodeRunner (vytvořil „trevalo-ukol platforma coderunner“).
# Typ otázky python3, „Is combinator“ zapnuto, „Grader“: Combinator template
# grader. Podpůrné soubory otázky: všechny ze složky podpurne/. Správce
# serveru Jobe dá statický trevalo-ukol do /usr/local/bin.
import html
import json
import shutil
import subprocess

PROGRAM = "odevzdani.trv"
NASTROJ = shutil.which("trevalo-ukol") or "/usr/local/bin/trevalo-ukol"


def selhani(zprava):
    print(json.dumps({"fraction": 0.0, "prologuehtml": "<p>" + html.escape(zprava) + "</p>"}, ensure_ascii=False))


with open(PROGRAM, "w", encoding="utf-8") as soubor:
    soubor.write("""{{ STUDENT_ANSWER | e('py') }}""")
try:
    beh = subprocess.run([NASTROJ, "hodnot", "ukol.toml", PROGRAM, "--format", "coderunner"],
                         capture_output=True, encoding="utf-8", errors="replace", timeout=60)
except FileNotFoundError:
    selhani("Hodnocení selhalo: na serveru Jobe chybí program trevalo-ukol. "
            "Za chybu nemůžete, dejte vědět vyučujícímu.")
except subprocess.TimeoutExpired:
    selhani("Hodnocení trvalo příliš dlouho a bylo přerušeno. Za chybu nemůžete, dejte vědět vyučujícímu.")
else:
    if beh.returncode in (0, 1, 2) and beh.stdout.strip():
        print(beh.stdout, end="")
    else:
        selhani("Hodnocení selhalo (trevalo-ukol skončil s kódem %d): %s "
                "Za chybu nemůžete, dejte vědět vyučujícímu." % (beh.returncode, beh.stderr.strip()))
)PY";

std::expected<std::vector<PackageFile>, std::string> coderunner_package(
    const PackageSource& source) {
  for (const std::filesystem::path& file : source.files) {
    if (file.has_parent_path()) {
      return std::unexpected("CodeRunner nahrává podpůrné soubory bez složek, ale úkol používá „" +
                             file.generic_string() + "“; přesuňte ho vedle ukol.toml");
    }
  }
  std::vector<PackageFile> files = {
      {.path = "sablona.py", .bytes = std::string(kCodeRunnerTemplate)},
      {.path = "trevalo-ukol", .bytes = source.binary, .executable = true},
  };
  auto support = exercise_package(source, "podpurne/");
  if (!support) return std::unexpected(support.error());
  std::ranges::move(*support, std::back_inserter(files));
  return files;
}

}  // namespace

std::string zip_archive(const std::vector<PackageFile>& files) {
  // A fixed date (1980-01-01) keeps the archive the same from run to run.
  constexpr std::uint32_t kTime = 0;
  constexpr std::uint32_t kDate = (1U << 5) | 1U;
  constexpr std::uint32_t kUtf8Names = 0x0800;
  std::string out;
  std::string directory;
  for (const PackageFile& file : files) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(file.bytes);
    const auto size = static_cast<std::uint32_t>(file.bytes.size());
    const auto name_size = static_cast<std::uint32_t>(file.path.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, kUtf8Names);
    put16(out, 0);  // stored
    put16(out, kTime);
    put16(out, kDate);
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, name_size);
    put16(out, 0);
    out += file.path;
    out += file.bytes;

    const std::uint32_t mode = 0100000U | (file.executable ? 0755U : 0644U);
    put32(directory, 0x02014b50);
    put16(directory, (3U << 8) | 20U);  // made on Unix, so the modes count
    put16(directory, 20);
    put16(directory, kUtf8Names);
    put16(directory, 0);
    put16(directory, kTime);
    put16(directory, kDate);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, name_size);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, mode << 16);
    put32(directory, offset);
    directory += file.path;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(files.size()));
  put16(out, static_cast<std::uint32_t>(files.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

bool is_static_executable(std::string_view elf) {
  constexpr std::size_t kHeader = 64;
  if (elf.size() < kHeader ||
      elf.substr(0, 4) !=
          "\x7f"
          "ELF" ||
      elf[4] != 2 || elf[5] != 1)
    return false;
  const std::uint64_t type = read_le(elf, 16, 2);
  if ((type != 2 && type != 3) || read_le(elf, 18, 2) != 62)
    return false;  // ET_EXEC/ET_DYN, x86-64
  const std::uint64_t offset = read_le(elf, 32, 8);
  const std::uint64_t entry_size = read_le(elf, 54, 2);
  const std::uint64_t count = read_le(elf, 56, 2);
  if (entry_size < 4 || offset > elf.size() || count > (elf.size() - offset) / entry_size)
    return false;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint64_t kind = read_le(elf, static_cast<std::size_t>(offset + k * entry_size), 4);
    if (kind == 2 || kind == 3) return false;  // PT_DYNAMIC, PT_INTERP
  }
  return true;
}

std::expected<std::string, std::string> static_binary() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    return std::unexpected("nejde zjistit, kde je tento program: " + io::describe_io_error(error));
  if (auto bytes = read_binary(self); bytes && is_static_executable(*bytes))
    return std::move(*bytes);
  for (const std::filesystem::path& candidate :
       {self.parent_path() / "trevalo-ukol-static",
        self.parent_path().parent_path() / "trevalo-ukol-static"}) {
    if (auto bytes = read_binary(candidate); bytes && is_static_executable(*bytes))
      return std::move(*bytes);
  }
  return std::unexpected(
      "balíček pro platformu potřebuje staticky slinkovaný trevalo-ukol, který poběží i tam, kde "
      "trevalo není "
      "nainstalované; tento je slinkovaný dynamicky a vedle něj není trevalo-ukol-static. Spusťte "
      "příkaz "
      "statickým trevalo-ukol (vydání, nebo trevalo-ukol-static z adresáře sestavení)");
}

std::expected<std::filesystem::path, std::string> submitted_program(
    const std::filesystem::path& folder) {
  constexpr std::string_view kWhat = "odevzdejte jeden soubor s programem (například reseni.trv)";
  // A submission is a handful of files; a folder of thousands is no program.
  constexpr std::size_t kMostEntries = 1000;
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> links;
  std::error_code error;
  std::filesystem::recursive_directory_iterator walk(
      folder, std::filesystem::directory_options::none, error);
  std::size_t seen = 0;
  for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
    if (++seen > kMostEntries)
      return std::unexpected("odevzdání má příliš mnoho souborů; " + std::string(kWhat));
    const std::filesystem::path relative = walk->path().lexically_relative(folder);
    if (relative.filename().string().starts_with(".")) {
      if (walk->is_directory(error)) walk.disable_recursion_pending();
      continue;
    }
    if (walk->is_symlink(error))
      links.push_back(relative);
    else if (walk->is_regular_file(error))
      files.push_back(relative);
  }
  if (error) {
    return std::unexpected("odevzdání nejde přečíst: " + io::describe_io_error(error) + "; " +
                           std::string(kWhat));
  }
  std::ranges::sort(files);
  std::vector<std::filesystem::path> programs;
  for (const std::filesystem::path& file : files) {
    if (file.extension() == ".trv" || file.extension() == ".txt") programs.push_back(file);
  }
  const auto listed = [](const std::vector<std::filesystem::path>& paths) {
    std::string out;
    for (std::size_t k = 0; k < paths.size() && k < 5; ++k) {
      out += (k == 0 ? "„" : ", „") + untrusted::shown_line(paths[k].string()) + "“";
    }
    if (paths.size() > 5) out += " a další";
    return out;
  };
  if (files.size() == 1) return folder / files.front();
  if (programs.size() == 1) return folder / programs.front();
  if (files.empty() && !links.empty()) {
    return std::unexpected("odevzdaný soubor " + listed(links) + " je odkaz, ne soubor; " +
                           std::string(kWhat));
  }
  if (files.empty()) return std::unexpected("odevzdání je prázdné; " + std::string(kWhat));
  if (programs.empty()) {
    return std::unexpected("odevzdání obsahuje víc souborů a žádný s příponou .trv nebo .txt (" +
                           listed(files) + "); " + std::string(kWhat));
  }
  return std::unexpected("odevzdání obsahuje víc programů (" + listed(programs) + "); " +
                         std::string(kWhat));
}

std::string prairielearn_failure(int status) {
  const nlohmann::ordered_json failed = {
      {"gradable", false},
      {"score", 0},
      {"message", "Odevzdání se nepodařilo ohodnotit: hodnoticí program skončil chybou (kód " +
                      std::to_string(status) + "). Za chybu nemůžete, dejte vědět vyučujícímu."}};
  return failed.dump() + "\n";
}

std::expected<std::vector<PackageFile>, std::string> platform_package(Platform platform,
                                                                      const PackageSource& source) {
  switch (platform) {
    case Platform::Gradescope:
      return gradescope_package(source);
    case Platform::PrairieLearn:
      return prairielearn_package(source);
    case Platform::CodeRunner:
      return coderunner_package(source);
  }
  return std::unexpected(std::string("neznámá platforma"));
}

}  // namespace trevalo::ukol
