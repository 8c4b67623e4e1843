#include "trevalo/parse.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <numeric>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace trevalo {
// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to stay in namespace
// trevalo, not in the unnamed namespace below. Failed checks then show an instruction as text.
void PrintTo(const Instruction& instruction, std::ostream* os) {
  *os << to_text(instruction);
}
// Shows the error's own message in failed checks, the same text that the message tests compare.
void PrintTo(const ParseInstructionError& error, std::ostream* os) {
  *os << error.message();
}
void PrintTo(const ParseError& error, std::ostream* os) {
  *os << error.message();
}
}  // namespace trevalo

namespace {

using namespace trevalo;
using Kind = ParseInstructionError::Kind;
using Err = ParseInstructionError;

// The std::unexpected it returns converts to an expected with any value type. One helper therefore
// serves the case tables and the direct comparisons with parse_inst_ref, whose value is an index.
std::unexpected<Err> fail(Err error) {
  return std::unexpected(std::move(error));
}

ParseError at(std::size_t line, Err error) {
  return ParseError{.kind = ParseError::Kind::AtLine, .line = line, .error = std::move(error)};
}

constexpr std::size_t kAnyRows = std::numeric_limits<std::size_t>::max();

struct InstCase {
  // A view, so the text behind it must outlive the case table; the thousand-digit rows point into
  // strings local to the test.
  std::string_view part;
  // Three outcomes: an instruction, an error, or nullopt for a part with no words, which is a
  // success without an instruction.
  std::expected<std::optional<Instruction>, Err> expected;
  // An owning string, because some rows build their message by concatenation and a view of that
  // temporary would dangle once the table is initialised.
  std::string message = "";  // the error's text, when it fails
  // How many instructions come before this one, which bounds references by number. With 2, "copy
  // 2" gives Copy{1} and "copy 3" fails with count 2.
  std::size_t earlier = 2;
  // How many input rows exist. With 3, "input +3" gives Input{2}, while "input 0" and "input 4"
  // both fail.
  std::size_t input_rows = 3;
};

// Compares the structured result first and the Czech wording second, so a wrong kind or field
// shows up apart from a wrong text.
void check(const InstCase& c, const LabelTable& labels) {
  SCOPED_TRACE(c.part);
  const auto result = parse_inst(c.part, labels, c.earlier, c.input_rows);
  EXPECT_EQ(result, c.expected);
  // error() may be read only when there is no value, so the message is compared for failures
  // alone.
  if (!result) {
    EXPECT_EQ(result.error().message(), c.message);
  }
}

// Number words of every length up to 21 bytes (a block of 16 is read at
// once), signed, with other scripts' digits beside ASCII ones, against
// from_chars; row numbers take the same words unsigned.
TEST(ParseInst, NumberWordsOfEveryLength) {
  const LabelTable labels;
  const std::string_view digits = "000000000000000000001";
  const std::string_view nines = "999999999999999999999";
  for (const std::string_view source : {digits, nines}) {
    for (std::size_t length = 1; length <= source.size(); ++length) {
      for (const std::string_view sign : {"", "-", "+"}) {
        for (const std::string_view after : {"", "\u0663", "x"}) {
          const std::string word =
              std::string(sign) + std::string(source.substr(0, length)) + std::string(after);
          std::int64_t value = 0;
          const char* first = word.data() + (sign == "+" ? 1 : 0);
          const auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
          const bool valid = error == std::errc{} && end == word.data() + word.size();
          const std::string part = "const " + word;
          SCOPED_TRACE(part);
          const auto result = parse_inst(part, labels, 0, 0);
          if (valid) {
            EXPECT_EQ(result, (std::expected<std::optional<Instruction>, Err>(Const{value})));
          } else {
            EXPECT_EQ(result, fail({.kind = Kind::InvalidNumber, .text = word}));
          }
        }
      }
    }
  }
  // The row 10^16 + 1 of two rows does not exist; its digits are read right.
  EXPECT_EQ(parse_inst("input 0000000000000002", labels, 0, 2),
            (std::expected<std::optional<Instruction>, Err>(Input{1})));
  EXPECT_EQ(parse_inst("input +10000000000000001", labels, 0, 2),
            fail({.kind = Kind::NoSuchInput, .count = 2, .number = 10000000000000001}));
}

TEST(ParseInst, NamesCountsAndOperands) {
  const LabelTable labels{{"a", {0}}};
  const std::string thousand_digits(1000, '9');
  const std::string const_thousand = "const " + thousand_digits;
  const std::string copy_thousand = "copy " + thousand_digits;
  const std::string input_thousand = "input " + thousand_digits;
  const InstCase cases[] = {
      {"", std::nullopt},
      {" \t  \t", std::nullopt},
      {"CONST 1", fail({.kind = Kind::UnknownInstruction, .text = "CONST"}),
       "instrukce s názvem „CONST“ neexistuje"},
      {"nop", fail({.kind = Kind::UnknownInstruction, .text = "nop"}),
       "instrukce s názvem „nop“ neexistuje"},
      {"! 1 2", fail({.kind = Kind::UnknownInstruction, .text = "!"}),
       "instrukce s názvem „!“ neexistuje"},
      {"== 1 2", fail({.kind = Kind::UnknownInstruction, .text = "=="}),
       "instrukce s názvem „==“ neexistuje"},
      {"<=> 1 2", fail({.kind = Kind::UnknownInstruction, .text = "<=>"}),
       "instrukce s názvem „<=>“ neexistuje"},
      {"const", fail({.kind = Kind::WrongArgumentCount, .text = "const", .expected = 1, .got = 0}),
       "instrukce const potřebuje 1 argumentů, ale dostala 0"},
      {"id 5", fail({.kind = Kind::WrongArgumentCount, .text = "id", .expected = 0, .got = 1}),
       "instrukce id potřebuje 0 argumentů, ale dostala 1"},
      {"+ 1", fail({.kind = Kind::WrongArgumentCount, .text = "+", .expected = 2, .got = 1}),
       "instrukce + potřebuje 2 argumentů, ale dostala 1"},
      {"if 1 2", fail({.kind = Kind::WrongArgumentCount, .text = "if", .expected = 3, .got = 2}),
       "instrukce if potřebuje 3 argumentů, ale dostala 2"},
      {"sort x y z w",
       fail({.kind = Kind::WrongArgumentCount, .text = "sort", .expected = 1, .got = 4}),
       "instrukce sort potřebuje 1 argumentů, ale dostala 4"},
      // The count is checked before any operand.
      {"copy nonsense 9",
       fail({.kind = Kind::WrongArgumentCount, .text = "copy", .expected = 1, .got = 2}),
       "instrukce copy potřebuje 1 argumentů, ale dostala 2"},
      {"id", Id{}},
      {"const -9223372036854775808", Const{std::numeric_limits<std::int64_t>::min()}},
      {"const 9223372036854775807", Const{std::numeric_limits<std::int64_t>::max()}},
      {"const 9223372036854775808",
       fail({.kind = Kind::InvalidNumber, .text = "9223372036854775808"}),
       "„9223372036854775808“ není platné číslo"},
      {"const -9223372036854775809",
       fail({.kind = Kind::InvalidNumber, .text = "-9223372036854775809"}),
       "„-9223372036854775809“ není platné číslo"},
      {"const +007", Const{7}},
      {"const -0", Const{0}},
      {"const 1_000", fail({.kind = Kind::InvalidNumber, .text = "1_000"}),
       "„1_000“ není platné číslo"},
      {"const 0x10", fail({.kind = Kind::InvalidNumber, .text = "0x10"}),
       "„0x10“ není platné číslo"},
      {"const 1.5", fail({.kind = Kind::InvalidNumber, .text = "1.5"}), "„1.5“ není platné číslo"},
      {"const +", fail({.kind = Kind::InvalidNumber, .text = "+"}), "„+“ není platné číslo"},
      {"const -", fail({.kind = Kind::InvalidNumber, .text = "-"}), "„-“ není platné číslo"},
      {"const +-5", fail({.kind = Kind::InvalidNumber, .text = "+-5"}), "„+-5“ není platné číslo"},
      {"const -+5", fail({.kind = Kind::InvalidNumber, .text = "-+5"}), "„-+5“ není platné číslo"},
      {"const ٣", fail({.kind = Kind::InvalidNumber, .text = "٣"}), "„٣“ není platné číslo"},
      {const_thousand, fail({.kind = Kind::InvalidNumber, .text = thousand_digits}),
       "„" + thousand_digits + "“ není platné číslo"},
      {"input 0", fail({.kind = Kind::NoSuchInput, .count = 3, .number = 0}),
       "vstup číslo 0 neexistuje, vstupů je 3"},
      {"input 4", fail({.kind = Kind::NoSuchInput, .count = 3, .number = 4}),
       "vstup číslo 4 neexistuje, vstupů je 3"},
      {"input 18446744073709551615",
       fail({.kind = Kind::NoSuchInput, .count = 3, .number = 18446744073709551615u}),
       "vstup číslo 18446744073709551615 neexistuje, vstupů je 3"},
      // Rows are 32-bit operands: a number past them never wraps to a row
      // that exists, and with the rows unknown it is no row either.
      {"input 4294967298", fail({.kind = Kind::NoSuchInput, .count = 3, .number = 4294967298u}),
       "vstup číslo 4294967298 neexistuje, vstupů je 3"},
      {"input 4294967296", Input{4294967295u}, "", 2, kAnyRows},
      {"input 4294967297",
       fail({.kind = Kind::NoSuchInput, .count = kAnyRows, .number = 4294967297u}),
       "vstup číslo 4294967297 neexistuje, vstupů může být nejvýš 4294967296", 2, kAnyRows},
      {"input 0", fail({.kind = Kind::NoSuchInput, .count = kAnyRows, .number = 0}),
       "vstup číslo 0 neexistuje, vstupy se číslují od 1", 2, kAnyRows},
      {"input +3", Input{2}},
      {"input 001", Input{0}},
      {"input -1", fail({.kind = Kind::InvalidNumber, .text = "-1"}), "„-1“ není platné číslo"},
      {input_thousand, fail({.kind = Kind::InvalidNumber, .text = thousand_digits}),
       "„" + thousand_digits + "“ není platné číslo"},
      {"input a", fail({.kind = Kind::InvalidNumber, .text = "a"}), "„a“ není platné číslo"},
      {"input 1", fail({.kind = Kind::NoSuchInput, .count = 0, .number = 1}),
       "vstup číslo 1 neexistuje, vstupů je 0", 2, 0},
      {"copy 2", Copy{1}},
      {"copy +2", Copy{1}},
      {"copy 3", fail({.kind = Kind::NoSuchResult, .count = 2, .number = 3}),
       "výsledek instrukce 3 neexistuje, instrukcí je 2"},
      {"copy 0", fail({.kind = Kind::NoSuchResult, .count = 2, .number = 0}),
       "výsledek instrukce 0 neexistuje, instrukcí je 2"},
      {"copy 1", fail({.kind = Kind::NoSuchResult, .count = 0, .number = 1}),
       "výsledek instrukce 1 neexistuje, instrukcí je 0", 0},
      {"copy a", Copy{0}},
      {"copy A", fail({.kind = Kind::UndefinedLabel, .text = "A"}), "návěšť „A“ nebyla definována"},
      {"copy -1", fail({.kind = Kind::UndefinedLabel, .text = "-1"}),
       "návěšť „-1“ nebyla definována"},
      {"copy 18446744073709551616",
       fail({.kind = Kind::UndefinedLabel, .text = "18446744073709551616"}),
       "návěšť „18446744073709551616“ nebyla definována"},
      {copy_thousand, fail({.kind = Kind::UndefinedLabel, .text = thousand_digits}),
       "návěšť „" + thousand_digits + "“ nebyla definována"},
      {"+ b 99", fail({.kind = Kind::UndefinedLabel, .text = "b"}), "návěšť „b“ nebyla definována"},
      {"+ 1 99", fail({.kind = Kind::NoSuchResult, .count = 2, .number = 99}),
       "výsledek instrukce 99 neexistuje, instrukcí je 2"},
      {"<= 1 a", Operator{BinaryOp::Le, 0, 0}},
      {"!= a 2", Operator{BinaryOp::Ne, 0, 1}},
      {"if 2 a 1", If{1, 0, 0}},
      {"if 1 1 c", fail({.kind = Kind::UndefinedLabel, .text = "c"}),
       "návěšť „c“ nebyla definována"},
      {"right 1", Rotate{Side::Right, 0}},
      {"left a", Rotate{Side::Left, 0}},
      {"sort 2", Sort{1}},
  };
  for (const auto& c : cases) {
    check(c, labels);
  }
}

TEST(ParseInst, WordsSplitAtUnicodeWhiteSpace) {
  const LabelTable labels;
  const InstCase cases[] = {
      {"const\t5", Const{5}},
      {"  const   5  ", Const{5}},
      {"const\u00A05", Const{5}},              // no-break space
      {"\u3000const\u30005\u3000", Const{5}},  // ideographic space
      {"const\u20285", Const{5}},              // line separator
      {"const\u00855", Const{5}},              // next line
      {"const\v\f5\r", Const{5}},
      {"+\u202F1\u205F2", Operator{BinaryOp::Add, 0, 1}},
      // Zero-width space and the byte-order mark are not White_Space.
      {"const\u200B5", fail({.kind = Kind::UnknownInstruction, .text = "const\u200B5"}),
       "instrukce s názvem „const\u200B5“ neexistuje"},
      {"const \uFEFF5", fail({.kind = Kind::InvalidNumber, .text = "\uFEFF5"}),
       "„\uFEFF5“ není platné číslo"},
      // Broken UTF-8 stays inside its word.
      {"const \xFF", fail({.kind = Kind::InvalidNumber, .text = "\xFF"}),
       "„\xFF“ není platné číslo"},
  };
  for (const auto& c : cases) {
    check(c, labels);
  }
}

TEST(ParseInstRef, NumbersBeforeLabels) {
  // A label table may hold any name; a word that is a number is never looked up.
  const LabelTable labels{{"5", {7}}, {"-5", {3}}, {"x", {1}}};
  // Nine instructions come before, so "5" is the fifth, index 4, and not the 7 stored under the
  // label "5".
  EXPECT_EQ(parse_inst_ref("5", labels, 9), 4u);
  // A number out of range is an error at once; it does not fall back to the label of the same
  // name.
  EXPECT_EQ(parse_inst_ref("5", labels, 2),
            fail({.kind = Kind::NoSuchResult, .count = 2, .number = 5}));
  // References take no minus sign, so "-5" is not a number and the table is consulted. Its 3 is
  // returned although only 2 instructions come before: the bound applies to numbers, not to
  // labels.
  EXPECT_EQ(parse_inst_ref("-5", labels, 2), 3u);
  EXPECT_EQ(parse_inst_ref("x", labels, 0), 1u);
  EXPECT_EQ(parse_inst_ref("X", labels, 0), fail({.kind = Kind::UndefinedLabel, .text = "X"}));
}

TEST(ParseErrorMessage, RendersBothKinds) {
  // An empty program has no line to blame, so its message lacks the "na řádku" prefix that the
  // other kind puts before the instruction error's text.
  EXPECT_EQ(ParseError{.kind = ParseError::Kind::EmptyProgram}.message(), "program je prázdný");
  EXPECT_EQ(at(12, {.kind = Kind::UnknownInstruction, .text = "foo"}).message(),
            "na řádku 12: instrukce s názvem „foo“ neexistuje");
  // An empty label, as in ": const 1", shows as an empty pair of quotes.
  EXPECT_EQ(at(1, {.kind = Kind::InvalidLabel, .text = ""}).message(),
            "na řádku 1: „“ není platný název návěšti");
  EXPECT_EQ(at(3, {.kind = Kind::InvalidLabel, .text = "a b"}).message(),
            "na řádku 3: „a b“ není platný název návěšti");
}

// The command line's form of a program error, which every report shares.
TEST(ParseErrorMessage, ReportLineAsTheCommandLineWritesIt) {
  const ParseError empty{.kind = ParseError::Kind::EmptyProgram};
  EXPECT_EQ(empty.heading(), "Chyba:");
  EXPECT_EQ(empty.report_line(), "Chyba: program je prázdný");
  const ParseError unknown = at(12, {.kind = Kind::UnknownInstruction, .text = "foo"});
  EXPECT_EQ(unknown.heading(), "Chyba na řádku 12:");
  EXPECT_EQ(unknown.detail_parts(), unknown.error.message_parts());
  EXPECT_EQ(unknown.report_line(), "Chyba na řádku 12: instrukce s názvem „foo“ neexistuje");
}

using ProgramResult = std::expected<std::vector<Instruction>, std::vector<ParseError>>;

// Wraps a full list because parsing goes on after an error. Lists compare element by element, so a
// row must give its errors in the order they are found.
ProgramResult errors(std::vector<ParseError> list) {
  return std::unexpected(std::move(list));
}

// Sets the kind alone; the remaining members keep their defaults, as they must in the parser's
// result for the two to compare equal.
const ParseError kEmpty{.kind = ParseError::Kind::EmptyProgram};

// Keeps the errors a reporting parse hands over.
struct HeardErrors final : ParseErrorListener {
  std::vector<ParseError> heard;
  void error(const ParseError& error) override { heard.push_back(error); }
};

// All entry points give the same instructions or errors; the reporting one
// hands over the same errors in the same order, and counts them.
void check_program(std::string_view source, const ProgramResult& expected,
                   std::size_t input_rows = 0) {
  SCOPED_TRACE(source);
  EXPECT_EQ(parse(source, input_rows), expected);
  for (const bool resolve : {false, true}) {
    for (const bool comments : {false, true}) {
      const auto formatted = parse_and_format_with_settings(source, input_rows, resolve, comments);
      ASSERT_EQ(formatted.has_value(), expected.has_value());
      if (formatted) {
        EXPECT_EQ(formatted->instructions, *expected);
        EXPECT_EQ(formatted->texts.size(), expected->size());
      } else {
        EXPECT_EQ(formatted.error(), expected.error());
      }
      HeardErrors errors;
      const auto reported =
          parse_and_format_reporting(source, input_rows, resolve, comments, errors);
      ASSERT_EQ(reported.has_value(), expected.has_value());
      if (reported) {
        EXPECT_EQ(reported->instructions, *expected);
        EXPECT_EQ(reported->texts, formatted->texts);
        EXPECT_TRUE(errors.heard.empty());
      } else {
        EXPECT_EQ(errors.heard, expected.error());
        EXPECT_EQ(reported.error(), expected.error().size());
      }
    }
  }
  HeardErrors errors;
  const auto reported = parse_reporting(source, input_rows, errors);
  if (expected) {
    EXPECT_EQ(reported, *expected);
    EXPECT_TRUE(errors.heard.empty());
  } else {
    EXPECT_EQ(errors.heard, expected.error());
    EXPECT_EQ(reported, std::unexpected(expected.error().size()));
  }
  const auto plain = parse_and_format(source, input_rows);
  ASSERT_EQ(plain.has_value(), expected.has_value());
  if (!plain) {
    EXPECT_EQ(plain.error(), expected.error());
  }
}

// Pins how labels attach. Labels gather until the next instruction and name it, even across
// comment lines. A label cannot be used by the instruction it names, so "a:\ncopy a" leaves "a"
// undefined. When a name is defined again, the latest definition before the reference wins: "a:
// const 1\na: const 2\ncopy a" ends in Copy{1}.
TEST(Parse, LinesCommentsAndLabels) {
  const struct {
    std::string_view source;
    // A line that fails still takes up an instruction number. In "foo\nconst 1\ncopy 3" the last
    // line sees 2 earlier instructions, so the error carries count 2. Comments are cut before
    // labels are looked for, which leaves just "a" of "a#b: const 1".
    ProgramResult expected;
  } cases[] = {
      {"", errors({kEmpty})},
      {"\n\n   \n# only a comment\n\t# another\n", errors({kEmpty})},
      {"a:", errors({kEmpty})},
      {"foo", errors({at(1, {.kind = Kind::UnknownInstruction, .text = "foo"})})},
      {"x:\ncopy x", errors({at(2, {.kind = Kind::UndefinedLabel, .text = "x"})})},
      {"const 1\nx: y: copy 1\n+ x y",
       std::vector<Instruction>{Const{1}, Copy{0}, Operator{BinaryOp::Add, 1, 1}}},
      {"const 1\na:\n# note\nb:\nconst 2\n+ a b",
       std::vector<Instruction>{Const{1}, Const{2}, Operator{BinaryOp::Add, 1, 1}}},
      {"const 1\na:\ncopy a", errors({at(3, {.kind = Kind::UndefinedLabel, .text = "a"})})},
      {"a: const 1\na: const 2\ncopy a", std::vector<Instruction>{Const{1}, Const{2}, Copy{1}}},
      {"a#b: const 1", errors({at(1, {.kind = Kind::UnknownInstruction, .text = "a"})})},
      {"1: const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = "1"})})},
      {": const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = ""})})},
      {"a b: const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = "a b"})})},
      {"1: 2: foo", errors({at(1, {.kind = Kind::InvalidLabel, .text = "1"}),
                            at(1, {.kind = Kind::InvalidLabel, .text = "2"}),
                            at(1, {.kind = Kind::UnknownInstruction, .text = "foo"})})},
      {"1x: const 1\ncopy 1x", std::vector<Instruction>{Const{1}, Copy{0}}},
      {"12: const 1\ncopy 12",
       errors({at(1, {.kind = Kind::InvalidLabel, .text = "12"}),
               at(2, {.kind = Kind::NoSuchResult, .count = 1, .number = 12})})},
      // An invalid label is still entered, so referring to it adds no error.
      {"a-b: const 1\ncopy a-b", errors({at(1, {.kind = Kind::InvalidLabel, .text = "a-b"})})},
      {"foo\nconst 1\ncopy 3",
       errors({at(1, {.kind = Kind::UnknownInstruction, .text = "foo"}),
               at(3, {.kind = Kind::NoSuchResult, .count = 2, .number = 3})})},
      // A failed line still names its labels.
      {"x: foo\ncopy x\ncopy 9",
       errors({at(1, {.kind = Kind::UnknownInstruction, .text = "foo"}),
               at(3, {.kind = Kind::NoSuchResult, .count = 2, .number = 9})})},
      {"const 1\n\n\nfoo", errors({at(4, {.kind = Kind::UnknownInstruction, .text = "foo"})})},
      {"const 1\r\nfoo", errors({at(2, {.kind = Kind::UnknownInstruction, .text = "foo"})})},
      {"const 1\r\n\r\ncopy 1\r\n", std::vector<Instruction>{Const{1}, Copy{0}}},
      {"const 1\n", std::vector<Instruction>{Const{1}}},
      {"  lbl  :const 5\ncopy lbl", std::vector<Instruction>{Const{5}, Copy{0}}},
      {"a::b: const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = ""})})},
      {"lbl: # const 1\nconst 2\ncopy lbl", std::vector<Instruction>{Const{2}, Copy{0}}},
      // Labels after the last instruction name nothing.
      {"const 1\nend:", std::vector<Instruction>{Const{1}}},
      {"x: copy 1", errors({at(1, {.kind = Kind::NoSuchResult, .count = 0, .number = 1})})},
  };
  for (const auto& c : cases) {
    check_program(c.source, c.expected);
  }
}

// Letters of any of these scripts work in labels, as does a lone underscore, and "x²" passes
// because a letter stands beside the numeral. Names made of numerals alone are refused, in other
// scripts and as "Ⅻ" or "½" too. Unicode white space is trimmed around a name but makes it invalid
// inside.
TEST(Parse, UnicodeLabels) {
  const struct {
    std::string_view source;
    ProgramResult expected;
  } cases[] = {
      {"čas: const 1\ncopy čas", std::vector<Instruction>{Const{1}, Copy{0}}},
      {"число: const 1\n数: const 2\nقيمة: + число 数",
       std::vector<Instruction>{Const{1}, Const{2}, Operator{BinaryOp::Add, 0, 1}}},
      {"_: const 1\nx_1: copy _", std::vector<Instruction>{Const{1}, Copy{0}}},
      {"x²: const 1\ncopy x²", std::vector<Instruction>{Const{1}, Copy{0}}},
      {"\u00A0a\u3000: const 1\ncopy a", std::vector<Instruction>{Const{1}, Copy{0}}},
      {"٣٤: const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = "٣٤"})})},
      {"Ⅻ: const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = "Ⅻ"})})},
      {"½: const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = "½"})})},
      {"a\u200Bb: const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = "a\u200Bb"})})},
      {"☺: const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = "☺"})})},
      {"a\u00A0b: const 1", errors({at(1, {.kind = Kind::InvalidLabel, .text = "a\u00A0b"})})},
  };
  for (const auto& c : cases) {
    check_program(c.source, c.expected);
  }
}

TEST(Parse, InputRowsBoundInput) {
  check_program("input 2\ninput 3",
                errors({at(2, {.kind = Kind::NoSuchInput, .count = 2, .number = 3})}), 2);
  check_program("input 2\ninput 1", std::vector<Instruction>{Input{1}, Input{0}}, 2);
  // 4294967298 is row 2 in 32 bits.
  check_program("input 4294967298",
                errors({at(1, {.kind = Kind::NoSuchInput, .count = 2, .number = 4294967298u})}), 2);
}

// The label table: a repeated name replaces its entry, equal names at other
// places find it, and it keeps every name as it grows.
TEST(LabelTableTest, NamesStayFoundAsTheTableGrows) {
  LabelTable table;
  EXPECT_EQ(table.find("a"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
  std::vector<std::string> names;
  constexpr std::size_t kCount = 5'000;
  for (std::size_t i = 0; i < kCount; ++i) names.push_back("l" + std::to_string(i));
  for (std::size_t i = 0; i < kCount; ++i) {
    table.assign(names[i], {.instruction = i, .definition = 2 * i});
  }
  for (std::size_t i = 0; i < kCount; i += 2) {
    table.assign(names[i], {.instruction = i + 1, .definition = 3 * i});  // redefined
  }
  EXPECT_EQ(table.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::string copy = names[i];  // the same text elsewhere
    const LabelTarget* found = table.find(copy);
    ASSERT_NE(found, nullptr) << copy;
    EXPECT_EQ(found->instruction, i % 2 == 0 ? i + 1 : i) << copy;
    EXPECT_EQ(found->definition, i % 2 == 0 ? 3 * i : 2 * i) << copy;
  }
  for (const std::string_view missing : {"l", "l5000", "L1", "l01", "1", ""}) {
    EXPECT_EQ(table.find(missing), nullptr) << missing;
  }
  const LabelTable listed{{"x", {.instruction = 1}}, {"y", {.instruction = 2}}, {"x", {3, 4}}};
  EXPECT_EQ(listed.size(), 2U);
  ASSERT_NE(listed.find("x"), nullptr);
  EXPECT_EQ(listed.find("x")->instruction, 3U);
  EXPECT_EQ(listed.find("x")->definition, 4U);
}

// Labels on one long line, some repeated and referenced before and after:
// each reference finds the last definition above it.
TEST(Parse, ManyLabelsOnOneLineResolve) {
  std::string text;
  for (int i = 0; i < 3'000; ++i) text += "m" + std::to_string(i) + ": ";
  text += "m7: id\nm7: m2999: const 5\n+ m7 m0\ncopy m2999\ncopy m3000\n";
  const auto parsed = parse(text, 0);
  ASSERT_FALSE(parsed);
  ASSERT_EQ(parsed.error().size(), 1U);
  EXPECT_EQ(parsed.error()[0].line, 5U);
  EXPECT_EQ(parsed.error()[0].error.kind, Kind::UndefinedLabel);
  EXPECT_EQ(parsed.error()[0].error.text, "m3000");
  text.resize(text.rfind("copy m3000"));
  const auto valid = parse(text, 0);
  ASSERT_TRUE(valid);
  EXPECT_EQ(to_text((*valid)[2]), "+ 2 1");
  EXPECT_EQ(to_text((*valid)[3]), "copy 2");
}

// No limit on the number of lines, the length of a line or the number of labels.
// What a listener hears of one line.
struct HeardLine {
  std::size_t number;
  std::size_t first_definition;
  std::vector<Span> errors{};
  std::optional<std::size_t> instruction{};
  std::vector<std::size_t> labels{};      // definitions that name the line
  // Flat triples. For "+ a 1" they are 0, 0, 0 for "a" (operand 0, instruction 0, definition 0)
  // and 1, 0, 99 for the plain number.
  std::vector<std::size_t> references{};  // operand, index, definition or 99 (by number), ...
  friend bool operator==(const HeardLine&, const HeardLine&) = default;
};

struct Recorder final : ParseListener {
  std::vector<HeardLine> lines;
  void line(const ParsedLine& line) override {
    HeardLine heard{.number = line.number,
                    .first_definition = line.first_definition,
                    .errors = {line.errors.begin(), line.errors.end()}};
    if (line.has_instruction()) {
      heard.instruction = line.instruction;
      // Those of lines above, then the line's own.
      for (const PendingLabel& label : line.labels) heard.labels.push_back(label.definition);
      const std::size_t own = line.syntax.labels.size();  // counted, so once
      for (std::size_t i = 0; i < own; ++i) heard.labels.push_back(line.first_definition + i);
      for (const ResolvedReference& reference : line.references) {
        heard.references.insert(heard.references.end(), {reference.operand, reference.index,
                                                         reference.definition.value_or(99)});
      }
    }
    lines.push_back(std::move(heard));
  }
};

// The listener hears every line once, with the parser's own findings: the
// errors' places in list order, the labels that name each instruction line
// and the definition each label reference went through.
TEST(Parse, ListenerHearsEveryLine) {
  Recorder recorder;
  const auto parsed = parse("a: b:\nid\nc: a: + a 1 # n\nbad c\n: copy zz\n", 0, recorder);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().size(), 3U);
  const std::vector<HeardLine> expected = {
      {.number = 1, .first_definition = 0, .errors = {}},
      {.number = 2, .first_definition = 2, .errors = {}, .instruction = 0, .labels = {0, 1}},
      // "a" goes through its first definition: the second one names this line.
      {.number = 3,
       .first_definition = 2,
       .errors = {},
       .instruction = 1,
       .labels = {2, 3},
       .references = {0, 0, 0, 1, 0, 99}},
      {.number = 4, .first_definition = 4, .errors = {{0, 3}}, .instruction = 2},
      {.number = 5,
       .first_definition = 4,
       .errors = {{0, 1}, {7, 9}},
       .instruction = 3,
       .labels = {4}},
  };
  EXPECT_EQ(recorder.lines, expected);
}

// Labels by the thousand on one line: each definition reaches the listener
// once, so what the analysis does per label stays constant.
TEST(Parse, ListenerHearsEachLabelOnce) {
  constexpr std::size_t kCount = 100'000;
  std::string source;
  // Repeats the names l0 to l999 a hundred times, so the definitions far outnumber the distinct
  // names, and "l999" is last defined at i = 99999.
  for (std::size_t i = 0; i < kCount; ++i) source += "l" + std::to_string(i % 1000) + ": ";
  source += "id\ncopy l999\n";
  Recorder recorder;
  ASSERT_TRUE(parse(source, 0, recorder));
  ASSERT_EQ(recorder.lines.size(), 2U);
  // The expected definitions are 0 to 99999 in order: redefined names are neither merged nor
  // dropped.
  std::vector<std::size_t> all(kCount);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(recorder.lines[0].labels, all);
  EXPECT_TRUE(recorder.lines[1].labels.empty());
  // Operand 0 refers to instruction 0 through the latest "l999", which is definition kCount - 1.
  EXPECT_EQ(recorder.lines[1].references, (std::vector<std::size_t>{0, 0, kCount - 1}));
}

TEST(Parse, LargePrograms) {
  std::string many_lines = "const 1\n";
  for (int i = 0; i < 100000; ++i) {
    // "+ 1 1" refers to the first instruction by number, so it is valid on whichever line it
    // stands.
    many_lines += "+ 1 1 # sum\n";
  }
  const auto lines = parse(many_lines, 0);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(lines->size(), 100001u);

  std::string many_labels;
  for (int i = 0; i < 20000; ++i) {
    many_labels += "l" + std::to_string(i) + ": ";
  }
  many_labels += "const 1\ncopy l19999\ncopy l0";
  // All 20000 labels name the single "const 1", so the last and the first of them both resolve to
  // index 0.
  EXPECT_EQ(parse(many_labels, 0), (std::vector<Instruction>{Const{1}, Copy{0}, Copy{0}}));

  // A comment of 1 MiB, then as much leading and trailing white space around "copy 1"; none of it
  // may reach the instructions.
  const std::string long_line = "const 1 #" + std::string(1 << 20, 'x') + "\n" +
                                std::string(1 << 20, ' ') + "copy 1" + std::string(1 << 20, '\t');
  EXPECT_EQ(parse(long_line, 0), (std::vector<Instruction>{Const{1}, Copy{0}}));

  const std::string long_word = "const " + std::string(1 << 20, '7');
  // The number overflows, and the error must carry the whole word, uncut.
  EXPECT_EQ(parse(long_word, 0),
            errors({at(1, {.kind = Kind::InvalidNumber, .text = std::string(1 << 20, '7')})}));
}

}  // namespace
