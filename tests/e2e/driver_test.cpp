// The run from files to the result: plain output, every kind of run failure
// with its message and status, and the shipped examples.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using e2e::Invocation;
using e2e::Stream;

using e2e::Case;
using e2e::expect_case;

TEST(Driver, PlainResultLine) {
  const Case cases[] = {
      {"values with signs",
       {{"p", "in"}, {}, {{"p", "input 1\n"}, {"in", "-5 0 7\n"}}},
       0,
       "-5 0 7\n",
       ""},
      {"extremes",
       {{"p", "in"},
        {},
        {{"p", "input 1\n"}, {"in", "-9223372036854775808 9223372036854775807\n"}}},
       0,
       "-9223372036854775808 9223372036854775807\n",
       ""},
      {"uniform result", {{"-n", "3", "p"}, {}, {{"p", "const -12\n"}}}, 0, "-12 -12 -12\n", ""},
      {"zero cores print just a line feed", {{"-n", "0", "p"}, {}, {{"p", "id\n"}}}, 0, "\n", ""},
      {"the last result is printed",
       {{"p", "in"}, {}, {{"p", "a: input 1\nb: const 10\n* a b\n"}, {"in", "1 2 3\n"}}},
       0,
       "10 20 30\n",
       ""},
      {"CR LF line ends in both files",
       {{"p", "in"}, {}, {{"p", "input 1\r\n+ 1 1\r\n"}, {"in", "1 2\r\n"}}},
       0,
       "2 4\n",
       ""},
      {"an empty input file is the same as none",
       {{"-n", "2", "p", "in"}, {}, {{"p", "id\n"}, {"in", ""}}},
       0,
       "0 1\n",
       ""},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(Driver, RunFailures) {
  const Case cases[] = {
      {"missing program file",
       {{"nic.txt", "in"}, {}, {{"in", "x"}}},
       2,
       "",
       "Chyba: nepodařilo se přečíst \"nic.txt\": soubor nenalezen\n"},
      {"program file is a directory",
       {{"."}, {}, {}},
       2,
       "",
       "Chyba: nepodařilo se přečíst \".\": cesta vede na složku\n"},
      {"program file is not UTF-8",
       {{"p"}, {}, {{"p", "const 1 # \xff\n"}}},
       2,
       "",
       "Chyba: nepodařilo se přečíst \"p\": soubor není v kódování UTF-8\n"},
      // Reading stops at the first invalid byte instead of filling the memory.
      {"endless device that is not text",
       {{"/dev/urandom"}, {}, {}},
       2,
       "",
       "Chyba: nepodařilo se přečíst \"/dev/urandom\": soubor není v kódování UTF-8\n"},
      {"missing input file",
       {{"p", "chybi.in"}, {}, {{"p", "id\n"}}},
       2,
       "",
       "Chyba: nepodařilo se přečíst \"chybi.in\": soubor nenalezen\n"},
      {"a missing program skips the input file",
       {{"nic", "taky-nic"}, {}, {}},
       2,
       "",
       "Chyba: nepodařilo se přečíst \"nic\": soubor nenalezen\n"},
      {"path with invalid UTF-8 is shown with U+FFFD",
       {{"a\xff"
         "b"},
        {},
        {}},
       2,
       "",
       "Chyba: nepodařilo se přečíst \"a\xEF\xBF\xBD"
       "b\": soubor nenalezen\n"},
      {"empty input without a core count",
       {{"p"}, {}, {{"p", "id\n"}}},
       2,
       "",
       "Chyba: není možné odvodit počet jader ze vstupu, protože je prázný\n"},
      {"a faulty input wins over a faulty program",
       {{"p", "in"}, {}, {{"p", "foo\nbar\n"}, {"in", "1 x\n"}}},
       2,
       "",
       "Chyba: „x“ není platné číslo\n"},
      {"core count that does not fit the input",
       {{"-n", "3", "p", "in"}, {}, {{"p", "id\n"}, {"in", "1 2\n3 4\n"}}},
       2,
       "",
       "Chyba: vstup má 2 sloupců, ale procesor má 3 jader\n"},
      {"every program error, one per line",
       {{"p", "in"}, {}, {{"p", "foo\nconst 1\n1: copy 3\ninput 2\n"}, {"in", "1\n"}}},
       1,
       "",
       "Chyba na řádku 1: instrukce s názvem „foo“ neexistuje\n"
       "Chyba na řádku 3: „1“ není platný název návěšti\n"
       "Chyba na řádku 3: výsledek instrukce 3 neexistuje, instrukcí je 2\n"
       "Chyba na řádku 4: vstup číslo 2 neexistuje, vstupů je 1\n"},
      {"empty program",
       {{"-n", "1", "p"}, {}, {{"p", "# jen komentář\n\n"}}},
       1,
       "",
       "Chyba: program je prázdný\n"},
      {"memory for the cores cannot be had",
       {{"-n", "18446744073709551615", "p"}, {}, {{"p", "const 1\n"}}},
       2,
       "",
       "Chyba: nedostatek paměti\n"},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(Driver, OutOfMemory) {
#ifdef TREVALO_E2E_SANITIZED
  GTEST_SKIP() << "the sanitizer's allocator aborts instead of failing the allocation";
#endif
  expect_case({"memory for a trillion cores cannot be had",
               {{"-n", "1000000000000", "p"}, {}, {{"p", "const 1\n"}}},
               2,
               "",
               "Chyba: nedostatek paměti\n"});
}

TEST(Driver, UnreadableFile) {
  if (e2e::running_as_root()) GTEST_SKIP() << "root reads files without permission";
  // The file is made here and passed by absolute path because run creates its own files without a
  // way to choose their permissions.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "trevalo-e2e-locked";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "zamceno").string();
  // Mode 0000 binds later opens, not this one, so the descriptor is valid although the binary
  // cannot open the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0000);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const e2e::Result result = e2e::run(Invocation{{"-n", "1", path}, {}, {}});
  // The cleanup has to follow the run but comes before the checks; path is a separate string and
  // stays usable in the expected message.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Chyba: nepodařilo se přečíst \"" + path + "\": přístup zamítnut\n");
}

TEST(Driver, BrokenOutput) {
  Invocation closed{{"-n", "2", "p"}, {}, {{"p", "id\n"}}};
  closed.out = Stream::ClosedPipe;
  // The harness restores the default SIGPIPE action in the child, so a binary that left the signal
  // alone would die with status 141 (128 + 13). Status 2 with a message shows that it handled the
  // failed write itself.
  const e2e::Result piped = e2e::run(closed);
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.err, "Chyba: roura přerušena\n");

  // The copy keeps the arguments and files, so only the kind of output differs. The whole result
  // is "0 1" and a line feed, so even a write this short must have its failure noticed.
  Invocation full = closed;
  full.out = Stream::DevFull;
  const e2e::Result filled = e2e::run(full);
  EXPECT_EQ(filled.status, 2);
  EXPECT_EQ(filled.err, "Chyba: došlo místo na disku\n");
}

TEST(Driver, ErrorStyles) {
  const std::string program = "foo\n";
  // Only the prefix up to the colon is bold and red; the message itself has the same bytes as in
  // the plain form.
  const std::string styled =
      "\x1b[1m\x1b[31mChyba na řádku 1:\x1b[39m\x1b[0m instrukce s názvem „foo“ neexistuje\n";
  const std::string plain = "Chyba na řádku 1: instrukce s názvem „foo“ neexistuje\n";
  struct StyleCase {
    const char* name;
    std::map<std::string, std::string> env;
    Stream err;
    std::string expected;
  };
  // Together the rows fix the precedence: CLICOLOR_FORCE turns styles on without a terminal, and
  // NO_COLOR turns them off on one. The variables of the test run cannot disturb this, since run
  // builds the child's environment from scratch.
  const StyleCase cases[] = {
      {"pipe", {}, Stream::Pipe, plain},
      {"forced into a pipe", {{"CLICOLOR_FORCE", "1"}}, Stream::Pipe, styled},
      {"terminal", {{"TERM", "xterm"}}, Stream::Pty, styled},
      {"terminal with NO_COLOR", {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, Stream::Pty, plain},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Invocation invocation{{"-n", "1", "p"}, c.env, {{"p", program}}};
    // Standard output stays a pipe in every row, so the terminal rows show that the style of
    // errors depends on standard error.
    invocation.err = c.err;
    const e2e::Result result = e2e::run(invocation);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.expected);
  }
}

TEST(Driver, ProgramFromAPipe) {
  // A FIFO, as process substitution gives: no size, read to the end.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "trevalo-e2e-fifo";
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "program").string();
  ::unlink(fifo.c_str());
  // mkfifo fails if the name already exists, which is why a FIFO left by an earlier run is
  // unlinked first.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string program;
  // The lines add up to 228,890 bytes, more than the usual 64 KiB a Linux pipe holds, so the
  // program cannot arrive in one piece.
  for (int i = 0; i < 20000; ++i) program += "const " + std::to_string(i) + "\n";
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own thread
  // while run starts the binary.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    std::size_t done = 0;
    // A write to a pipe may take only part of the data, so the loop goes on from where the last
    // one stopped. The close after it gives the reader its end of file.
    while (done < program.size()) {
      const ssize_t n = ::write(fd, program.data() + done, program.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  const e2e::Result result = e2e::run(Invocation{{"-n", "2", fifo}, {}, {}});
  // The thread uses fifo and program by reference, so it must end before they go out of scope.
  writer.join();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "19999 19999\n");
  EXPECT_EQ(result.err, "");
}

// Every examples/NAME.trv runs with NAME.in as its input (when present) and the
// options listed one per line in NAME.args (when present), and prints NAME.out.
TEST(Driver, ShippedExamples) {
  int checked = 0;
  for (const std::string& stem : e2e::example_names()) {
    SCOPED_TRACE(stem);
    Invocation invocation;
    if (e2e::example_has(stem, "args")) {
      std::istringstream options(e2e::source_file("examples/" + stem + ".args"));
      // Each line becomes one argument, so an option and its separate value need a line each, and
      // spaces within a line are kept.
      for (std::string option; std::getline(options, option);) {
        if (!option.empty()) invocation.args.push_back(option);
      }
    }
    // The program must come before the input, as the two are told apart by position.
    invocation.args.push_back("program.txt");
    invocation.files.emplace_back("program.txt", e2e::source_file("examples/" + stem + ".trv"));
    if (e2e::example_has(stem, "in")) {
      invocation.args.push_back("input.txt");
      invocation.files.emplace_back("input.txt", e2e::source_file("examples/" + stem + ".in"));
    }
    const e2e::Result result = e2e::run(invocation);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, e2e::source_file("examples/" + stem + ".out"));
    ++checked;
  }
  // Without this check the test would pass with no examples found at all.
  EXPECT_GE(checked, 3);
}

}  // namespace
