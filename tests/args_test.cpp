#include "trevalo/driver/args.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "expected_text.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/style.hpp"

namespace trevalo {
namespace {

using Kind = args::Error::Kind;

// Lets a test write its words as a braced list. The views are copied but not their characters, so
// the text has to outlive the result's use; string literals do.
std::variant<Args, args::HelpRequest, args::Error> parse(
    std::initializer_list<std::string_view> arguments) {
  const std::vector<std::string_view> list(arguments);
  return parse_args(list);
}

// Leaves the remaining members at the defaults of Args. Because the tests compare whole values, a
// case also fails when parsing changes a setting that its words never mentioned.
Args accepted(std::string program, std::optional<std::string> input = std::nullopt) {
  Args args;
  args.program = std::move(program);
  args.input = std::move(input);
  return args;
}

// Takes its base by value and returns the changed copy, so these builders can be nested inside a
// table row without touching a shared object.
Args with_output(Args args, OutputMode output) {
  args.output = output;
  return args;
}

Args with_cores(Args args, std::uint64_t cores) {
  args.cores = cores;
  return args;
}

TEST(ParseArgs, Accepts) {
  struct Case {
    const char* name;
    // An initializer_list refers to its words without owning them. Brace-initialising the local
    // array keeps the backing arrays alive as long as the array itself; a Case copied elsewhere
    // would not extend them.
    std::initializer_list<std::string_view> arguments;
    Args expected;
  };
  // These two expectations set a combination of flags that the builders don't cover, so they are
  // prepared ahead of the table.
  Args resolve_and_comments = accepted("p");
  resolve_and_comments.resolve = true;
  resolve_and_comments.comments = true;
  Args resolve_and_cores = with_cores(accepted("p"), 4);
  resolve_and_cores.resolve = true;
  // The rows fix some rules that are easy to break. CSV beats table in either order, so -t -c and
  // -c -t agree, while a repeated core count takes the later value: 1 and then 2 gives 2. In a
  // cluster such as -rn the final letter takes the next word as its value. The first -- ends
  // option parsing and is dropped, so in "-- -- -h" the second one is the program path and -h the
  // input.
  const Case cases[] = {
      {"program only", {"p"}, accepted("p")},
      {"program and input", {"p", "in"}, accepted("p", "in")},
      {"options between values",
       {"p", "-t", "in"},
       with_output(accepted("p", "in"), OutputMode::Table)},
      {"-t", {"-t", "p"}, with_output(accepted("p"), OutputMode::Table)},
      {"--table", {"--table", "p"}, with_output(accepted("p"), OutputMode::Table)},
      {"-t -t", {"-t", "-t", "p"}, with_output(accepted("p"), OutputMode::Table)},
      {"--csv", {"--csv", "p"}, with_output(accepted("p"), OutputMode::Csv)},
      {"-t -c", {"-t", "-c", "p"}, with_output(accepted("p"), OutputMode::Csv)},
      {"-c -t", {"-c", "-t", "p"}, with_output(accepted("p"), OutputMode::Csv)},
      {"-tc", {"-tc", "p"}, with_output(accepted("p"), OutputMode::Csv)},
      {"-ct", {"-ct", "p"}, with_output(accepted("p"), OutputMode::Csv)},
      {"-ri", {"-ri", "p"}, resolve_and_comments},
      {"long flags", {"--comments", "p", "--resolve"}, resolve_and_comments},
      {"-n 4", {"-n", "4", "p"}, with_cores(accepted("p"), 4)},
      {"-n4", {"-n4", "p"}, with_cores(accepted("p"), 4)},
      {"-n=4", {"-n=4", "p"}, with_cores(accepted("p"), 4)},
      {"--cores 4", {"--cores", "4", "p"}, with_cores(accepted("p"), 4)},
      {"--cores=4", {"p", "--cores=4"}, with_cores(accepted("p"), 4)},
      {"plus sign", {"-n", "+4", "p"}, with_cores(accepted("p"), 4)},
      {"leading zeros", {"-n", "004", "p"}, with_cores(accepted("p"), 4)},
      {"zero", {"-n", "0", "p"}, with_cores(accepted("p"), 0)},
      {"largest",
       {"-n", "18446744073709551615", "p"},
       with_cores(accepted("p"), 18446744073709551615U)},
      {"later -n replaces", {"-n", "1", "p", "--cores", "2"}, with_cores(accepted("p"), 2)},
      {"-rn 4", {"-rn", "4", "p"}, resolve_and_cores},
      {"-- makes -t a path", {"--", "-t"}, accepted("-t")},
      {"-- twice", {"--", "--", "-h"}, accepted("--", "-h")},
      {"lone dash is a path", {"-", "-"}, accepted("-", "-")},
      {"empty argument is a path", {""}, accepted("")},
      {"paths keep their raw bytes", {"a\xffz"}, accepted("a\xffz")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parse(c.arguments);
    // Has to be fatal: std::get on another alternative would throw. It also ends the test, so the
    // rows after a failing one don't run.
    ASSERT_TRUE(std::holds_alternative<Args>(result));
    EXPECT_EQ(std::get<Args>(result), c.expected);
  }
}

TEST(ParseArgs, HelpWhenReachedFirst) {
  // Nothing behind the help option counts: -x after -h is not reported, and a, b and c after
  // --help are not surplus. A value attached to it, as in --help=x or -h=1, is ignored too. Words
  // before it are still consumed normally, so the 4 after -n is the core count and not a path.
  const std::initializer_list<std::string_view> cases[] = {
      {"-h"},
      {"--help"},
      {"-rh"},
      {"p", "in", "-h"},
      {"-h", "-x"},
      {"-hx"},
      {"--help=x"},
      {"-h=1"},
      {"-n", "4", "--help", "a", "b", "c"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::string_view>(arguments)));
    EXPECT_TRUE(std::holds_alternative<args::HelpRequest>(parse(arguments)));
  }
}

TEST(ParseArgs, Rejects) {
  struct Case {
    std::initializer_list<std::string_view> arguments;
    Kind kind;
    std::string message;
  };
  const Case cases[] = {
      {{}, Kind::ArgumentMissing, "nebyla uvedena cesta k programu"},
      {{"-t", "-n", "2"}, Kind::ArgumentMissing, "nebyla uvedena cesta k programu"},
      {{"-n"}, Kind::ValueMissing, "přepínač -n vyžaduje hodnotu"},
      {{"p", "-rn"}, Kind::ValueMissing, "přepínač -n vyžaduje hodnotu"},
      {{"p", "--cores"}, Kind::ValueMissing, "přepínač --cores vyžaduje hodnotu"},
      {{"-x"}, Kind::UnrecognisedOption, "neznámý přepínač -x"},
      {{"-tx", "p"}, Kind::UnrecognisedOption, "neznámý přepínač -x"},
      {{"--tab", "p"}, Kind::UnrecognisedOption, "neznámý přepínač --tab"},
      {{"--Table", "p"}, Kind::UnrecognisedOption, "neznámý přepínač --Table"},
      {{"--foo=1", "p"}, Kind::UnrecognisedOption, "neznámý přepínač --foo"},
      {{"--=1", "p"}, Kind::UnrecognisedOption, "neznámý přepínač --"},
      {{"-=", "p"}, Kind::UnrecognisedOption, "neznámý přepínač -="},
      {{"-ž"}, Kind::UnrecognisedOption, "neznámý přepínač -ž"},
      {{"-t\xff", "p"}, Kind::UnrecognisedOption, "neznámý přepínač -\uFFFD"},
      {{"-\xe2\x82\xff"}, Kind::UnrecognisedOption, "neznámý přepínač -\uFFFD"},
      {{"--tab\xffle"}, Kind::UnrecognisedOption, "neznámý přepínač --tab\uFFFDle"},
      {{"p", "in", "x"}, Kind::SurplusArgument, "argument „x“ přebývá"},
      {{"p", "in", "--", "-x\xff"}, Kind::SurplusArgument, "argument „-x\uFFFD“ přebývá"},
      {{"--table=1", "p"}, Kind::ValueNotAllowed, "přepínač --table nemůže mít hodnotu"},
      {{"--csv=", "p"}, Kind::ValueNotAllowed, "přepínač --csv nemůže mít hodnotu"},
      {{"-t=1", "p"}, Kind::ValueNotAllowed, "přepínač -t nemůže mít hodnotu"},
      {{"-rc=", "p"}, Kind::ValueNotAllowed, "přepínač -c nemůže mít hodnotu"},
      {{"-n", "-4", "p"}, Kind::InvalidValue, "hodnota „-4“ není platná"},
      {{"-n", "--table", "p"}, Kind::InvalidValue, "hodnota „--table“ není platná"},
      {{"-n", "--", "p"}, Kind::InvalidValue, "hodnota „--“ není platná"},
      {{"-n", "-h", "p"}, Kind::InvalidValue, "hodnota „-h“ není platná"},
      {{"--cores=", "p"}, Kind::InvalidValue, "hodnota „“ není platná"},
      {{"-n=", "p"}, Kind::InvalidValue, "hodnota „“ není platná"},
      {{"-n", "", "p"}, Kind::InvalidValue, "hodnota „“ není platná"},
      {{"-nr", "p"}, Kind::InvalidValue, "hodnota „r“ není platná"},
      {{"-n==4", "p"}, Kind::InvalidValue, "hodnota „=4“ není platná"},
      {{"-n", "18446744073709551616"},
       Kind::InvalidValue,
       "hodnota „18446744073709551616“ není platná"},
      {{"-n", "+"}, Kind::InvalidValue, "hodnota „+“ není platná"},
      {{"-n", "++4"}, Kind::InvalidValue, "hodnota „++4“ není platná"},
      {{"-n", " 4"}, Kind::InvalidValue, "hodnota „ 4“ není platná"},
      {{"-n", "4 "}, Kind::InvalidValue, "hodnota „4 “ není platná"},
      {{"-n", "0x10"}, Kind::InvalidValue, "hodnota „0x10“ není platná"},
      {{"-n", "٤"}, Kind::InvalidValue, "hodnota „٤“ není platná"},
      {{"-n", "4\xff"}, Kind::ValueNotUtf8, "hodnota „4\uFFFD“ není v kódování UTF-8"},
      {{"--cores=\xc3"}, Kind::ValueNotUtf8, "hodnota „\uFFFD“ není v kódování UTF-8"},
      {{"-n\xffx"}, Kind::ValueNotUtf8, "hodnota „\uFFFDx“ není v kódování UTF-8"},
      // Strictly in order: the first faulty item decides.
      {{"-x", "-h"}, Kind::UnrecognisedOption, "neznámý přepínač -x"},
      {{"-xh"}, Kind::UnrecognisedOption, "neznámý přepínač -x"},
      {{"-t=1", "--help"}, Kind::ValueNotAllowed, "přepínač -t nemůže mít hodnotu"},
      {{"p", "in", "x", "-h"}, Kind::SurplusArgument, "argument „x“ přebývá"},
      {{"-n", "abc", "-h"}, Kind::InvalidValue, "hodnota „abc“ není platná"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<args::Error>(result));
    const auto& error = std::get<args::Error>(result);
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.message(), c.message);
  }
}

// Returns exactly the bytes that the usage text produces, with or without styles, so callers can
// compare them as one string.
std::string usage(std::string_view program_name, bool styles) {
  // Declared outside the block so that it outlives the stream writing into it and can still be
  // read afterwards.
  io::StringSink sink;
  {
    style::StyledStream stream(sink, styles);
    // EXPECT is required here, since the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(print_usage(stream, program_name));
    EXPECT_TRUE(stream.flush());
  }
  return sink.data;
}

TEST(PrintUsage, StyledExactly) {
  EXPECT_EQ(usage("./trevalo", true), expected::styled_usage("./trevalo"));
}

TEST(PrintUsage, PlainWithTheProgramNameAsText) {
  // A byte that is not UTF-8 becomes U+FFFD, whereas an escape sequence and a bell vanish, so the
  // last name shrinks to plain "trevalo".
  const struct {
    std::string_view program_name;
    std::string shown;
  } cases[] = {
      {"trevalo", "trevalo"},
      {"/usr/local/bin/trevalo", "/usr/local/bin/trevalo"},
      {"./tre\xffvalo", "./tre\uFFFDvalo"},
      {"tre\x1b[31mvalo\x07", "trevalo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(usage(c.program_name, false), expected::plain_usage(c.shown));
  }
}

TEST(PrintError, BoldRedHeadingThenTheMessage) {
  // Control characters are treated by style choice. Without styles the bell, the whole
  // clear-screen sequence and the DEL byte are removed, leaving "ab"; with styles the bell between
  // a and z reaches the sink unchanged.
  const struct {
    bool styles;
    std::string_view message;
    std::string_view expected;
  } cases[] = {
      {true, "zpráva", "\x1b[1m\x1b[31mChyba:\x1b[39m\x1b[0m zpráva\n"},
      {false, "zpráva", "Chyba: zpráva\n"},
      {false, "argument „a\x07\x1b[2Jb\x7f“ přebývá", "Chyba: argument „ab“ přebývá\n"},
      {true, "a\x07z", "\x1b[1m\x1b[31mChyba:\x1b[39m\x1b[0m a\x07z\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    io::StringSink sink;
    {
      style::StyledStream stream(sink, c.styles);
      EXPECT_TRUE(print_error(stream, c.message));
      EXPECT_TRUE(stream.flush());
    }
    EXPECT_EQ(sink.data, c.expected);
  }
}

// The files a test's command line never reads.
class NoFiles final : public FileReader {
 public:
  [[nodiscard]] std::expected<std::string, std::error_code> read(const std::string&) override {
    ADD_FAILURE() << "a command line read a file";
    return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  }
};

TEST(ParseOrAnswer, ReturnsAnAcceptedCommandLineAndWritesNothing) {
  io::StringSink out;
  io::StringSink err;
  NoFiles files;
  const Sinks sinks{.out = {.sink = out, .styles = false, .terminal = false},
                    .err = {.sink = err, .styles = false, .terminal = false},
                    .files = files};
  const std::vector<std::string_view> command_line = {"trevalo", "-t", "p"};
  const auto decision = parse_or_answer(command_line, sinks);
  ASSERT_TRUE(std::holds_alternative<Args>(decision));
  EXPECT_EQ(std::get<Args>(decision), with_output(accepted("p"), OutputMode::Table));
  EXPECT_EQ(out.data, "");
  EXPECT_EQ(err.data, "");
}

TEST(ParseOrAnswer, WithoutAProgramNameTheUsageSaysTrevalo) {
  io::StringSink out;
  io::StringSink err;
  NoFiles files;
  const Sinks sinks{.out = {.sink = out, .styles = false, .terminal = false},
                    .err = {.sink = err, .styles = false, .terminal = false},
                    .files = files};
  const auto decision = parse_or_answer({}, sinks);
  ASSERT_TRUE(std::holds_alternative<args::Answered>(decision));
  EXPECT_EQ(std::get<args::Answered>(decision).status, 3);
  EXPECT_EQ(out.data, "");
  EXPECT_EQ(err.data,
            "Chyba: nebyla uvedena cesta k programu\n" + expected::plain_usage("trevalo"));
}

}  // namespace
}  // namespace trevalo
