// run_command_line over memory, as the browser module calls it: the words of
// a command line, the files read through the front end's own reader, both
// outputs collected with the style choice and terminal flag given.
#include "trevalo/driver.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "expected_text.hpp"
#include "trevalo/platform/io.hpp"

namespace trevalo {
namespace {

// Stands in for the file system with a map from path to content, and counts the attempts so tests
// can tell whether a file was touched.
class MemoryFiles final : public FileReader {
 public:
  explicit MemoryFiles(std::map<std::string, std::string> files) : files_(std::move(files)) {}

  [[nodiscard]] std::expected<std::string, std::error_code> read(const std::string& path) override {
    // Counted before the lookup, so a failed read counts too: a missing program gives 1, and a
    // missing input after a good program gives 2.
    ++reads;
    const auto found = files_.find(path);
    if (found == files_.end()) {
      return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return found->second;
  }

  int reads = 0;

 private:
  std::map<std::string, std::string> files_;
};

// Owns copies of both outputs, because the sinks they came from end with the run.
struct Outcome {
  int status;
  std::string out;
  std::string err;
  int reads;
};

struct Streams {
  bool styles = false;
  bool terminal = false;
};

// Runs one command line against three fixed files. The first word is the program's own name, as in
// argv, and the same style and terminal settings go to both outputs. The bell in the comment of
// p.txt is there to show how control characters are treated in reports.
Outcome run(const std::vector<std::string_view>& words, Streams streams = {}) {
  MemoryFiles files({
      {"p.txt", "x: input 1\ny: + x x # d\x07\n"},
      {"v.txt", "1 2 3\n"},
      {"bad.txt", "konst 5\n"},
  });
  io::StringSink out;
  io::StringSink err;
  // Refers to the two sinks and the reader without owning them, so they are declared first and
  // stay alive through the call.
  const Sinks sinks{
      .out = {.sink = out, .styles = streams.styles, .terminal = streams.terminal},
      .err = {.sink = err, .styles = streams.styles, .terminal = streams.terminal},
      .files = files,
  };
  const int status = run_command_line(words, sinks);
  return {status, out.data, err.data, files.reads};
}

TEST(RunCommandLine, AnswersAsTheCommandLineDoes) {
  const std::string usage = expected::plain_usage("trevalo");
  const struct {
    const char* name;
    std::vector<std::string_view> words;
    int status;
    std::string out;
    std::string err;
    int reads;
  } cases[] = {
      {"help", {"trevalo", "-h", "p.txt"}, 0, usage, "", 0},
      {"no words at all", {}, 3, "", "Chyba: nebyla uvedena cesta k programu\n" + usage, 0},
      {"the name as given",
       {"./bin/t", "-x", "p.txt"},
       3,
       "",
       "Chyba: neznámý přepínač -x\n" + expected::plain_usage("./bin/t"),
       0},
      {"a value for a switch",
       {"trevalo", "--table=1", "p.txt"},
       3,
       "",
       "Chyba: přepínač --table nemůže mít hodnotu\n" + usage,
       0},
      {"surplus argument",
       {"trevalo", "p.txt", "v.txt", "w"},
       3,
       "",
       "Chyba: argument „w“ přebývá\n" + usage,
       0},
      {"plain run", {"trevalo", "p.txt", "v.txt"}, 0, "2 4 6\n", "", 2},
      {"cores and no input",
       {"trevalo", "-n", "2", "p.txt"},
       1,
       "",
       "Chyba na řádku 1: vstup číslo 1 neexistuje, vstupů je 0\n",
       1},
      {"CSV with comments",
       {"trevalo", "-ci", "p.txt", "v.txt"},
       0,
       "number,instruction,0,1,2\n,input 1,1,2,3\n1,x: input 1,1,2,3\n2,\"# d\x07\ny: + x "
       "x\",2,4,6\n",
       "",
       2},
      {"missing program",
       {"trevalo", "x"},
       2,
       "",
       "Chyba: nepodařilo se přečíst \"x\": soubor nenalezen\n",
       1},
      {"missing input",
       {"trevalo", "p.txt", "x.in"},
       2,
       "",
       "Chyba: nepodařilo se přečíst \"x.in\": soubor nenalezen\n",
       2},
      {"program rejected",
       {"trevalo", "bad.txt", "v.txt"},
       1,
       "",
       "Chyba na řádku 1: instrukce s názvem „konst“ neexistuje\n",
       2},
      {"input rejected",
       {"trevalo", "-n", "2", "bad.txt", "v.txt"},
       2,
       "",
       "Chyba: vstup má 3 sloupců, ale procesor má 2 jader\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c.words);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.reads, c.reads) << "files read";
  }
}

TEST(RunCommandLine, EachStreamKeepsItsOwnStyleChoiceAndTerminal) {
  // Help goes to the output stream and a rejection to the error stream, so each check looks at a
  // different one.
  EXPECT_EQ(run({"trevalo", "-h"}, {.styles = true}).out, expected::styled_usage("trevalo"));
  EXPECT_EQ(run({"trevalo", "-x"}, {.styles = true}).err,
            "\x1b[1m\x1b[31mChyba:\x1b[39m\x1b[0m neznámý přepínač -x\n" +
                expected::styled_usage("trevalo"));
  // A CSV report on a terminal shows a stand-in for the bell of the comment.
  const std::string csv = run({"trevalo", "-ci", "p.txt", "v.txt"}, {.terminal = true}).out;
  // The table above expects the raw bell for the same command without a terminal. A fragment is
  // enough here, and the whole report is printed if it is absent.
  EXPECT_NE(csv.find("# d\u2407\ny"), std::string::npos) << csv;
}

TEST(RunCommandLine, OutOfMemoryIsReportedOnTheErrorStream) {
  // The Sinks value needs a reader even though no file is read here.
  MemoryFiles files({});
  io::StringSink out;
  io::StringSink err;
  const Sinks sinks{.out = {.sink = out, .styles = false, .terminal = false},
                    .err = {.sink = err, .styles = false, .terminal = false},
                    .files = files};
  // Shares status 2 with unreadable files, and leaves the output stream empty so that no partial
  // report appears there.
  EXPECT_EQ(report_out_of_memory(sinks), 2);
  EXPECT_EQ(out.data, "");
  EXPECT_EQ(err.data, "Chyba: nedostatek paměti\n");
}

}  // namespace
}  // namespace trevalo
