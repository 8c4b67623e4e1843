// The command line as a user meets it: the help, rejected command lines with
// the usage text, the style choice per stream and the stripping of user text.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expected_text.hpp"
#include "harness.hpp"

namespace {

using e2e::Invocation;
using e2e::Stream;

// Both texts are built once before the tests run and assume the name "trevalo"; cases that set
// another argv0 build their own.
const std::string kPlainUsage = expected::plain_usage("trevalo");
const std::string kStyledUsage = expected::styled_usage("trevalo");

using e2e::Case;
using e2e::expect_case;

// What a case sets beyond its arguments (designated initializers).
struct Options {
  std::map<std::string, std::string> env{};
  Stream out = Stream::Pipe;
  Stream err = Stream::Pipe;
  // Left empty, it leaves the name under which the program is started to the harness.
  std::optional<std::string> argv0{};
  std::vector<std::pair<std::string, std::string>> files{};
};

// Turns arguments and optional settings into an Invocation. Whatever a case leaves out keeps the
// defaults above: an empty environment map, pipes for both outputs and no files.
Invocation command(std::vector<std::string> args, Options options = {}) {
  Invocation invocation;
  invocation.args = std::move(args);
  invocation.env = std::move(options.env);
  invocation.files = std::move(options.files);
  invocation.out = options.out;
  invocation.err = options.err;
  invocation.argv0 = std::move(options.argv0);
  return invocation;
}

// Varies just standard output and the environment; standard error remains a pipe, so these cases
// show the choice made for one stream.
Invocation help_on(Stream out, std::map<std::string, std::string> env) {
  return command({"-h"}, {.env = std::move(env), .out = out});
}

TEST(CommandLine, HelpStylesFollowTheStreamAndTheEnvironment) {
  // The rows give an order of precedence. NO_COLOR wins even over CLICOLOR_FORCE, which in turn
  // switches styles on for a pipe. Otherwise a terminal is styled, unless CLICOLOR is 0 or TERM is
  // "dumb"; a dumb terminal gets styles back when CI is set or CLICOLOR is 1.
  const Case cases[] = {
      {"pipe", help_on(Stream::Pipe, {}), 0, kPlainUsage, ""},
      {"pipe with CLICOLOR_FORCE", help_on(Stream::Pipe, {{"CLICOLOR_FORCE", "1"}}), 0,
       kStyledUsage, ""},
      {"terminal", help_on(Stream::Pty, {}), 0, kStyledUsage, ""},
      {"terminal with TERM=xterm", help_on(Stream::Pty, {{"TERM", "xterm"}}), 0, kStyledUsage, ""},
      {"terminal with NO_COLOR", help_on(Stream::Pty, {{"NO_COLOR", "1"}}), 0, kPlainUsage, ""},
      {"NO_COLOR beats CLICOLOR_FORCE",
       help_on(Stream::Pty, {{"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}}), 0, kPlainUsage, ""},
      {"terminal with CLICOLOR=0", help_on(Stream::Pty, {{"CLICOLOR", "0"}}), 0, kPlainUsage, ""},
      {"dumb terminal", help_on(Stream::Pty, {{"TERM", "dumb"}}), 0, kPlainUsage, ""},
      {"dumb terminal in CI", help_on(Stream::Pty, {{"TERM", "dumb"}, {"CI", "true"}}), 0,
       kStyledUsage, ""},
      {"dumb terminal with CLICOLOR=1", help_on(Stream::Pty, {{"TERM", "dumb"}, {"CLICOLOR", "1"}}),
       0, kStyledUsage, ""},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(CommandLine, HelpAnswersFirstAndAlone) {
  // Arguments are taken strictly from left to right. In "p -rh -x a b" the h ends the scan before
  // -x is seen, while in "-x -h" the unknown option is met first and gives status 3. The name in
  // the usage text is argv0 with its directory, and an invalid byte in it becomes U+FFFD.
  const Case cases[] = {
      {"--help without a program", command({"--help"}), 0, kPlainUsage, ""},
      {"h inside a cluster, nothing behind looked at", command({"p", "-rh", "-x", "a", "b"}), 0,
       kPlainUsage, ""},
      {"a faulty argument before it wins", command({"-x", "-h"}), 3, "",
       "Chyba: neznámý přepínač -x\n" + kPlainUsage},
      {"program name shown whole", command({"-h"}, {.argv0 = "./bin/trevalo"}), 0,
       expected::plain_usage("./bin/trevalo"), ""},
      {"program name with invalid UTF-8", command({"-h"}, {.argv0 = "tre\xffvalo"}), 0,
       expected::plain_usage("tre\uFFFDvalo"), ""},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(CommandLine, HelpThatCannotBeWrittenFails) {
  // One target refuses writes because the device is full, the other because nobody reads the pipe.
  // Both must turn a help request, otherwise status 0, into a failure.
  for (const Stream out : {Stream::DevFull, Stream::ClosedPipe}) {
    SCOPED_TRACE(static_cast<int>(out));
    const e2e::Result result = e2e::run(help_on(out, {}));
    // The same status as for unreadable files; standard error stays empty, so the status is the
    // sole sign of the failure.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "");
  }
}

TEST(CommandLine, RejectedCommandLines) {
  // User text is filtered before it is echoed. On a pipe the colour sequence, the bell and the
  // complete title sequence with its text disappear, so the argument shrinks to "abz"; on a
  // terminal a bell is replaced by a visible symbol instead. In the last row the message itself is
  // lost, but the status must still tell that the command line was rejected.
  const Case cases[] = {
      {"no arguments", command({}), 3, "",
       "Chyba: nebyla uvedena cesta k programu\n" + kPlainUsage},
      {"surplus argument with control characters",
       command({"p", "in", "a\x1b[31mb\x07z\x1b]0;title\x07"}), 3, "",
       "Chyba: argument „abz“ přebývá\n" + kPlainUsage},
      {"core count not UTF-8", command({"p", "-n", "4\xff"}), 3, "",
       "Chyba: hodnota „4\uFFFD“ není v kódování UTF-8\n" + kPlainUsage},
      {"option name not UTF-8", command({"--co\xffres=1", "p"}), 3, "",
       "Chyba: neznámý přepínač --co\uFFFDres\n" + kPlainUsage},
      {"invalid core count", command({"-n", "--table", "p"}), 3, "",
       "Chyba: hodnota „--table“ není platná\n" + kPlainUsage},
      {"value not allowed", command({"-t=1", "p"}), 3, "",
       "Chyba: přepínač -t nemůže mít hodnotu\n" + kPlainUsage},
      {"missing value", command({"p", "--cores"}), 3, "",
       "Chyba: přepínač --cores vyžaduje hodnotu\n" + kPlainUsage},
      {"styled on a terminal, control characters of user text shown by stand-ins",
       command({"p", "in", "a\x07z"}, {.err = Stream::Pty}), 3, "",
       "\x1b[1m\x1b[31mChyba:\x1b[39m\x1b[0m argument „a\u2407z“ přebývá\n" + kStyledUsage},
      {"standard error unwritable: still status 3", command({"-x"}, {.err = Stream::DevFull}), 3,
       "", ""},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(CommandLine, AfterDoubleDashEverythingIsAPath) {
  // After the double dash -h is opened as a program file, so the failure is status 2 without the
  // usage text. A single dash also names an ordinary file and does not mean standard input: the
  // file called "-" holds id, which prints the core numbers 0 and 1.
  const Case cases[] = {
      {"-h after --", command({"--", "-h"}), 2, "",
       "Chyba: nepodařilo se přečíst \"-h\": soubor nenalezen\n"},
      {"lone dash is a file", command({"-n", "2", "-"}, {.files = {{"-", "id\n"}}}), 0, "0 1\n",
       ""},
  };
  for (const Case& c : cases) expect_case(c);
}

}  // namespace
