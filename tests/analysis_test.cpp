#include "trevalo/analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trevalo/input.hpp"
#include "trevalo/line_syntax.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/near_misses.hpp"
#include "trevalo/parse.hpp"

namespace trevalo {
namespace {

using Kind = ParseInstructionError::Kind;

std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps "\r\n" as it is on platforms that would translate it. A file that cannot be
  // opened gives an empty string and no error.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The text of line `line` (1-based) without its line ending.
std::string_view line_text(std::string_view source, std::size_t line) {
  for (std::size_t n = 1; n < line; ++n) {
    // When no line end is left, find() gives npos, npos + 1 wraps to 0 and nothing is removed. A
    // line number past the end therefore yields whatever text remained, not an exception.
    source.remove_prefix(source.find('\n') + 1);
  }
  source = source.substr(0, source.find('\n'));
  if (source.ends_with('\r')) {
    source.remove_suffix(1);
  }
  return source;
}

std::string_view spanned(std::string_view source, std::size_t line, Span span) {
  return line_text(source, line).substr(span.begin, span.end - span.begin);
}

// The near misses of one error, as strings.
std::vector<std::string> suggestions_of(const ProgramAnalysis& analysis, const ErrorSite& site) {
  const auto names = analysis.suggestions(site);
  return {names.begin(), names.end()};
}

// The analysis reports exactly the parser's errors, and each span holds the
// word that the error names.
void expect_same_as_parse(std::string_view source, std::size_t rows) {
  SCOPED_TRACE(source);
  const ProgramAnalysis analysis = analyze(source, rows);
  const auto parsed = parse(source, rows);
  if (parsed) {
    EXPECT_TRUE(analysis.errors.empty());
    EXPECT_EQ(analysis.program, *parsed);
    return;
  }
  EXPECT_TRUE(analysis.program.empty());
  ASSERT_EQ(analysis.errors.size(), parsed.error().size());
  for (std::size_t i = 0; i < analysis.errors.size(); ++i) {
    const ErrorSite& site = analysis.errors[i];
    const ParseError error = analysis.error(site);
    EXPECT_EQ(error, parsed.error()[i]);
    EXPECT_EQ(analysis.message(site),
              error.kind == ParseError::Kind::AtLine ? error.error.message() : error.message());
    if (error.kind == ParseError::Kind::EmptyProgram) {
      continue;
    }
    EXPECT_EQ(site.line, error.line);
    const std::string_view word = spanned(source, site.line, site.span);
    switch (error.error.kind) {
      case Kind::UnknownInstruction:
      case Kind::UndefinedLabel:
      case Kind::InvalidNumber:
        EXPECT_EQ(word, error.error.text);
        break;
      case Kind::InvalidLabel:
        EXPECT_EQ(word, error.error.text.empty() ? ":" : error.error.text);
        break;
      case Kind::WrongArgumentCount:
        EXPECT_TRUE(word.starts_with(error.error.text)) << word;
        break;
      case Kind::NoSuchResult:
      case Kind::NoSuchInput:
        EXPECT_FALSE(word.empty());
        break;
    }
  }
}

// A source that must give exactly one error, analyzed with `rows` input rows. The line counts from
// 1 and the span is in bytes of that line.
struct ErrorCase {
  std::string_view source;
  std::size_t rows;
  Kind kind;
  std::size_t line;
  Span span;
};

TEST(AnalysisTest, LocatesEveryErrorKind) {
  const ErrorCase cases[] = {
      {"a b: const 1", 0, Kind::InvalidLabel, 1, {0, 3}},
      {"  : const 1", 0, Kind::InvalidLabel, 1, {2, 3}},      // empty name: the colon
      {"čas x : const 1", 0, Kind::InvalidLabel, 1, {0, 6}},  // bytes, "č" is two
      {"const 1\r\n🙂: const 2", 0, Kind::InvalidLabel, 2, {0, 4}},
      {"const 1\nfoo 1", 0, Kind::UnknownInstruction, 2, {0, 3}},
      {"x:\tžádná 1", 0, Kind::UnknownInstruction, 1, {3, 11}},
      {"const 1\n  + 1   2 3  # c", 0, Kind::WrongArgumentCount, 2, {2, 11}},
      {"id 1", 0, Kind::WrongArgumentCount, 1, {0, 4}},
      {"const", 0, Kind::WrongArgumentCount, 1, {0, 5}},
      {"const 1x", 0, Kind::InvalidNumber, 1, {6, 8}},
      {"input +z", 1, Kind::InvalidNumber, 1, {6, 8}},
      {"input 3", 2, Kind::NoSuchInput, 1, {6, 7}},
      {"const 1\n+ 1 05", 0, Kind::NoSuchResult, 2, {4, 6}},
      {"const 1\n+ 1 🙂x", 0, Kind::UndefinedLabel, 2, {4, 9}},
      {"𝑥: const 1\r\n+ 𝑥 y", 0, Kind::UndefinedLabel, 2, {7, 8}},
      {"x: copy x", 0, Kind::UndefinedLabel, 1, {8, 9}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    const ProgramAnalysis analysis = analyze(c.source, c.rows);
    ASSERT_EQ(analysis.errors.size(), 1U);
    EXPECT_EQ(analysis.errors[0].kind, c.kind);
    EXPECT_EQ(analysis.errors[0].line, c.line);
    EXPECT_EQ(analysis.errors[0].span, c.span);
    expect_same_as_parse(c.source, c.rows);
  }
}

// The analysis gives the lines as the parser splits them: at "\n", with a
// "\r" before it part of the line ending, a lone one part of the line.
TEST(AnalysisTest, LineTextsAsTheParserSplitsThem) {
  const ProgramAnalysis analysis = analyze("id\r\nx: const 1\ra\n\ncopy 1\r", 0);
  const std::string_view lines[] = {"", "id", "x: const 1\ra", "", "copy 1\r", "", ""};
  for (std::size_t line = 0; line < std::size(lines); ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(analysis.line_text(line), lines[line]);
  }
  EXPECT_EQ(analysis.text(2, Span{3, 8}), "const");
  EXPECT_EQ(analysis.text(2, Span{9, 40}), "1\ra");  // clamped to the line
  EXPECT_EQ(analysis.text(1, Span{5, 9}), "");
  // Every text the records name is a view into the source, not a copy.
  ASSERT_EQ(analysis.labels.size(), 1U);
  EXPECT_EQ(analysis.name(analysis.labels[0]).data(), analysis.source.data() + 4);
}

TEST(AnalysisTest, EmptyProgramHasNoPosition) {
  const ProgramAnalysis analysis = analyze("# nic\n\nx:\n", 0);
  ASSERT_EQ(analysis.errors.size(), 1U);
  EXPECT_EQ(analysis.errors[0].at, ParseError::Kind::EmptyProgram);
  EXPECT_EQ(analysis.errors[0].line, 0U);
  ASSERT_EQ(analysis.labels.size(), 1U);
  EXPECT_EQ(analysis.labels[0].instruction(), std::nullopt);
}

TEST(AnalysisTest, SeveralErrorsKeepTheParsersOrder) {
  const std::string_view source = "a b: c d: foo\nconst 1\n+ 1 q\n: input 0";
  const ProgramAnalysis analysis = analyze(source, 1);
  ASSERT_EQ(analysis.errors.size(), 6U);
  const std::vector<std::pair<std::size_t, Span>> expected = {
      {1, {0, 3}}, {1, {5, 8}}, {1, {10, 13}}, {3, {4, 5}}, {4, {0, 1}}, {4, {8, 9}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(analysis.errors[i].line, expected[i].first) << i;
    EXPECT_EQ(analysis.errors[i].span, expected[i].second) << i;
  }
  expect_same_as_parse(source, 1);
}

TEST(AnalysisTest, LabelsReferencesAndInstructionPositions) {
  const std::string_view source =
      "x: const 5\n"
      "y:\n"
      "  + x 1   # two references\n"
      "x: input 1\n"
      "h: copy x\n"
      "h: + h 4\n"
      "čas: sort h\n"
      "konec:";
  const ProgramAnalysis analysis = analyze(source, 1);
  ASSERT_TRUE(analysis.errors.empty());
  ASSERT_EQ(analysis.program.size(), 6U);

  struct LabelRow {
    std::string_view name;
    std::size_t line;
    Span span;
    std::optional<std::size_t> instruction;
  };
  const LabelRow labels[] = {{"x", 1, {0, 1}, 0},
                             {"y", 2, {0, 1}, 1},
                             {"x", 4, {0, 1}, 2},
                             {"h", 5, {0, 1}, 3},
                             {"h", 6, {0, 1}, 4},
                             {"čas", 7, {0, 4}, 5},
                             {"konec", 8, {0, 5}, std::nullopt}};
  ASSERT_EQ(analysis.labels.size(), std::size(labels));
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(analysis.name(analysis.labels[i]), labels[i].name);
    EXPECT_EQ(analysis.labels[i].line, labels[i].line);
    EXPECT_EQ(analysis.labels[i].span, labels[i].span);
    EXPECT_EQ(analysis.labels[i].instruction(), labels[i].instruction);
    EXPECT_TRUE(analysis.labels[i].valid);
  }

  using Target = Reference::Target;
  struct ReferenceRow {
    std::size_t line;
    Span span;
    std::size_t instruction;
    std::size_t operand;
    bool by_label;
    Target target;
    std::size_t index;
    std::size_t target_line;
    std::optional<std::size_t> label;
  };
  const ReferenceRow references[] = {
      {3, {4, 5}, 1, 0, true, Target::Result, 0, 1, 0},
      {3, {6, 7}, 1, 1, false, Target::Result, 0, 1, std::nullopt},
      {4, {9, 10}, 2, 0, false, Target::InputRow, 0, 0, std::nullopt},
      {5, {8, 9}, 3, 0, true, Target::Result, 2, 4, 2},
      {6, {5, 6}, 4, 0, true, Target::Result, 3, 5, 3},  // the h defined above
      {6, {7, 8}, 4, 1, false, Target::Result, 3, 5, std::nullopt},
      {7, {11, 12}, 5, 0, true, Target::Result, 4, 6, 4},  // "č" is two bytes
  };
  ASSERT_EQ(analysis.references.size(), std::size(references));
  for (std::size_t i = 0; i < std::size(references); ++i) {
    SCOPED_TRACE(i);
    const Reference& got = analysis.references[i];
    const ReferenceRow& want = references[i];
    EXPECT_EQ(analysis.line(got), want.line);
    EXPECT_EQ(analysis.span(got), want.span);
    EXPECT_EQ(got.instruction, want.instruction);
    EXPECT_EQ(got.operand, want.operand);
    EXPECT_EQ(got.by_label(), want.by_label);
    EXPECT_EQ(got.target, want.target);
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(analysis.target_line(got), want.target_line);
    EXPECT_EQ(got.label(), want.label);
  }

  ASSERT_EQ(analysis.instructions.size(), 6U);
  const InstructionSite& add = analysis.instructions[1];
  EXPECT_EQ(add.line, 3U);
  EXPECT_EQ(analysis.name_span(add), (Span{2, 3}));
  const auto operands = analysis.operands(add);
  EXPECT_EQ(std::vector<Span>(operands.begin(), operands.end()),
            (std::vector<Span>{{4, 5}, {6, 7}}));
  EXPECT_EQ(analysis.written(add), (Span{2, 7}));
  EXPECT_EQ(add.spec(), find_spec("+"));
  EXPECT_TRUE(add.parsed);
  EXPECT_EQ(analysis.name_span(analysis.instructions[5]), (Span{6, 10}));
}

TEST(AnalysisTest, FailedLinesKeepTheirPositionsAndResolvedOperands) {
  const std::string_view source = "a: const 1\nfoo a b c d\nif a 1 nic\n+ 3 a";
  const ProgramAnalysis analysis = analyze(source, 0);
  ASSERT_EQ(analysis.instructions.size(), 4U);
  EXPECT_EQ(analysis.instructions[1].spec(), nullptr);
  EXPECT_FALSE(analysis.instructions[1].parsed);
  EXPECT_EQ(analysis.operands(analysis.instructions[1]).size(), 4U);
  EXPECT_FALSE(analysis.instructions[2].parsed);
  // "if a 1 nic": the two operands before the undefined label are resolved.
  ASSERT_EQ(analysis.references.size(), 4U);
  EXPECT_EQ(analysis.span(analysis.references[0]), (Span{3, 4}));
  EXPECT_EQ(analysis.span(analysis.references[1]), (Span{5, 6}));
  // "+ 3 a": numbers count failed instruction lines too, and so do labels.
  EXPECT_EQ(analysis.references[2].index, 2U);
  EXPECT_EQ(analysis.target_line(analysis.references[2]), 3U);
  EXPECT_EQ(analysis.references[3].index, 0U);
  expect_same_as_parse(source, 0);
}

// The words of a line's instruction part (after its last ":"; no "#" in
// the line), split at ASCII spaces as the test writes them.
std::vector<Span> words_of(std::string_view line) {
  std::size_t at = line.rfind(':') == std::string_view::npos ? 0 : line.rfind(':') + 1;
  std::vector<Span> words;
  while (true) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) return words;
    const std::size_t end = std::min(line.find(' ', at), line.size());
    words.push_back({at, end});
    at = end;
  }
}

// The records pack an operand count of up to six beside the line and find
// a larger one from the next instruction, and keep positions far into a line.
TEST(AnalysisTest, RecordsKeepManyOperandsAndFarPositions) {
  const std::string far(70'000, ' ');
  std::string many = "+";
  for (int i = 0; i < 1'000; ++i) many += " " + std::to_string(i % 3 + 1);
  const std::string sources[] = {
      "+ 1 2 3 4 5 6 7 8\nconst 1\n",
      "const 1\nid 1 2 3 4 5 6\nid 1 2 3 4 5 6 7\n",  // six, then seven at the end
      "const 1\nid 1 2 3 4 5 6 7\nid 1 2 3 4 5 6\nid 1 2 3 4 5 6 7 8 9 10 11 12 13\n",
      "const 1\nconst 2\n" + many + "\n" + many + "\nsort 1\n",
      "x:" + far + "const" + far + "-5\n" + far + "y: if" + far + "x x" + far + "1\ncopy y\n",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source.substr(0, 60));
    const ProgramAnalysis analysis = analyze(source, 0);
    for (const InstructionSite& site : analysis.instructions) {
      SCOPED_TRACE(site.line);
      const std::vector<Span> words = words_of(line_text(source, site.line));
      ASSERT_FALSE(words.empty());
      EXPECT_EQ(analysis.name_span(site), words.front());
      const std::vector<Span> operands(words.begin() + 1, words.end());
      const auto kept = analysis.operands(site);
      EXPECT_EQ(std::vector<Span>(kept.begin(), kept.end()), operands);
      // A copy of a record has the same operands as the record in the list.
      const InstructionSite copy = site;
      EXPECT_EQ(analysis.operands(copy).size(), operands.size());
      EXPECT_EQ(analysis.written(copy).end, words.back().end);
    }
    for (const Reference& reference : analysis.references) {
      const InstructionSite& site = analysis.instructions[reference.instruction];
      const std::vector<Span> words = words_of(line_text(source, site.line));
      ASSERT_LT(reference.operand + 1, words.size());
      EXPECT_EQ(analysis.span(reference), words[reference.operand + 1]);
    }
    expect_same_as_parse(source, 0);
  }
  // The last source: its references and labels far into their lines.
  const ProgramAnalysis analysis = analyze(sources[4], 0);
  ASSERT_EQ(analysis.references.size(), 4U);
  EXPECT_EQ(analysis.references[2].operand, 2U);
  EXPECT_EQ(analysis.span(analysis.references[2]), (Span{210'008, 210'009}));
  EXPECT_EQ(analysis.labels[1].span, (PackedSpan(Span{70'000, 70'001})));
  EXPECT_EQ(analysis.program[0], Instruction(Const{-5}));
}

// An analysis that keeps no operand places finds each from its line, split
// as the parser splits it: every name, place, instruction as written and
// program is the same as with the places kept, and the words the line split
// gives.
TEST(AnalysisTest, PlacesFoundFromLinesAreThoseKept) {
  const auto operands = [](int count) {
    std::string text = "id";
    for (int i = 0; i < count; ++i) text += " " + std::to_string(i % 2 + 1);
    return text;
  };
  const std::string far(70'000, ' ');
  const std::string long_words = std::string(3'000, 'x') + ": copy " + std::string(5'000, 'y');
  struct Case {
    std::string_view name;
    std::string source;
  };
  const Case cases[] = {
      {"labels", "a: b: const 1\nc:copy a\n:  + b   c\nd:\ne: f:sort d\n"},
      {"tabs", "\tconst\t7\ncopy\t\t1\t\n+ \t1\t 2\x0b\n"},
      {"CR line ends", "const 1\r\ncopy 1 \r\n+ 1\r2\r\n\r\nid\r"},
      {"comments", "const 1 # c: 2 3\ncopy 1#2\n# copy 5\n+ 1 2#\nx: id #:\ncopy x\n"},
      {"UTF-8 words",
       "čísla: const -3\ncopy čísla\u00a0# x\n+\u2003čísla\u30001\nŽ: sort\u00a01\n"},
      {"faulty lines",
       "sortt 1\n+ 1 1 1\nconst 99999999999999999999\ncopy 9\ncopy hodnta\nconst\n"},
      {"7 operands", "const 1\n" + operands(7) + "\ncopy 1\n"},
      {"13 operands", "const 1\n" + operands(13) + "\n" + operands(6) + "\n" + operands(13)},
      {"1000 operands",
       "const 1\ncopy 1\n" + operands(1'000) + "\n" + operands(1'000) + "\nsort 1\n"},
      {"long lines", "x:" + far + "const" + far + "-5\n" + far + "y: if" + far + "x x" + far +
                         "1\ncopy y" + far + "# " + far + "\n"},
      {"long words", "const 1\n" + long_words + "\n" + long_words + " y\n"},
      {"no instruction", "# nic\n\nx:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramAnalysis kept = analyze(c.source, 2);
    const ProgramAnalysis found = analyze(c.source, 2, {}, OperandPlaces::FromLines);
    ASSERT_FALSE(kept.instructions.empty() && c.name != "no instruction");
    EXPECT_TRUE(found.operand_spans.empty());
    ASSERT_EQ(found.instructions.size(), kept.instructions.size());
    LineSyntax syntax;
    for (std::size_t i = 0; i < kept.instructions.size(); ++i) {
      SCOPED_TRACE(i);
      split_line(kept.line_text(kept.instructions[i].line), syntax);
      ASSERT_FALSE(syntax.words.empty());
      const Span name = syntax.span(syntax.words.front());
      const Span written{name.begin, syntax.span(syntax.words.back()).end};
      for (const ProgramAnalysis* analysis : {&kept, &found}) {
        const InstructionSite& site = analysis->instructions[i];
        EXPECT_EQ(analysis->name_span(site), name);
        EXPECT_EQ(analysis->written(site), written);
        for (std::size_t operand = 1; operand < syntax.words.size(); ++operand) {
          EXPECT_EQ(analysis->operand(site, operand - 1), syntax.span(syntax.words[operand]))
              << operand;
        }
      }
      const auto places = kept.operands(kept.instructions[i]);
      EXPECT_EQ(places.size(), syntax.words.size() - 1);
    }
    ASSERT_EQ(found.references.size(), kept.references.size());
    for (std::size_t i = 0; i < kept.references.size(); ++i) {
      EXPECT_EQ(found.span(found.references[i]), kept.span(kept.references[i])) << i;
    }
    EXPECT_EQ(found.program, kept.program);
    ASSERT_EQ(found.errors.size(), kept.errors.size());
    for (std::size_t i = 0; i < kept.errors.size(); ++i) {
      EXPECT_EQ(found.message(found.errors[i]), kept.message(kept.errors[i]));
    }
  }
}

TEST(AnalysisTest, OperandsListedOnlyWithTheirPlacesKept) {
  const ProgramAnalysis found = analyze("const 1\ncopy 1\n", 0, {}, OperandPlaces::FromLines);
  EXPECT_EXIT(static_cast<void>(found.operands(found.instructions[1])),
              testing::ExitedWithCode(101), "internal error");
  EXPECT_EXIT(static_cast<void>(found.operand(found.instructions[1], 1)),
              testing::ExitedWithCode(101), "past an instruction's last");
}

// With the input's rows unknown, a row number whose row the records cannot
// hold (past 2^32) is an error, as no input read here has so many rows; it is
// never taken for another row.
TEST(AnalysisTest, RowsPastTheRecordsAreErrorsWhenTheRowsAreUnknown) {
  constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
  const ProgramAnalysis last = analyze("input 4294967296\n", kAny);
  ASSERT_TRUE(last.errors.empty());
  ASSERT_EQ(last.references.size(), 1U);
  EXPECT_EQ(last.references[0].index, 4'294'967'295U);
  EXPECT_EQ(last.program, std::vector<Instruction>{Input{4'294'967'295U}});
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"input 4294967297\n", 4'294'967'297U},
      {"const 1\ninput 8589934594\n", 8'589'934'594U},
      {"input 18446744073709551615\n", 18'446'744'073'709'551'615U},
  };
  for (const auto& [source, number] : cases) {
    SCOPED_TRACE(source);
    const ProgramAnalysis analysis = analyze(source, kAny);
    ASSERT_EQ(analysis.errors.size(), 1U);
    EXPECT_EQ(analysis.errors[0].kind, Kind::NoSuchInput);
    EXPECT_EQ(analysis.errors[0].count, kAny);
    EXPECT_EQ(analysis.errors[0].number, number);
    EXPECT_TRUE(analysis.program.empty());
    EXPECT_TRUE(std::ranges::none_of(analysis.references, [](const Reference& reference) {
      return reference.target == Reference::Target::InputRow;
    }));
  }
  // A known count is what the message gives.
  const ProgramAnalysis known = analyze("input 4294967297\n", 2);
  ASSERT_EQ(known.errors.size(), 1U);
  EXPECT_EQ(known.errors[0].count, 2U);
}

// Past the longest text the analysis takes, an exercise's check gets no
// questions rather than a stop.
TEST(AnalysisTest, NoQuestionsPastTheLongestText) {
  EXPECT_EQ(error_near_misses("copi 1\n"), std::vector<std::string>{"nemysleli jste copy?"});
  EXPECT_TRUE(error_near_misses(std::string(kMaxAnalysedText + 1, '\n')).empty());
}

TEST(AnalysisTest, SuggestsNearMisses) {
  struct Case {
    std::string_view source;
    std::vector<std::string> suggestions;
  };
  const Case cases[] = {
      {"sortt 1", {"sort"}},
      {"Const 1", {"const"}},
      {"cpy 1", {"copy"}},
      {"konstanta 1", {}},
      {"soucet: const 1\nsoucte: const 2\ncopy souct", {"soucet", "soucte"}},
      {"čas: const 1\ncopy cas", {"čas"}},
      {"const 1\ncopy soucte\nsoucet: const 2", {}},  // defined below: not offered
      {"a b: const 1\ncopy ab", {}},                  // invalid labels are not offered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ProgramAnalysis analysis = analyze(c.source, 0);
    ASSERT_FALSE(analysis.errors.empty());
    EXPECT_EQ(suggestions_of(analysis, analysis.errors.back()), c.suggestions);
  }
}

// Each undefined label is offered the labels entered above its own line,
// whatever comes later (a new label, a redefinition).
TEST(AnalysisTest, SuggestsTheLabelsAboveEachError) {
  const ProgramAnalysis analysis =
      analyze("ab: const 1\ncopy ax\nac: const 2\ncopy ay\nab: const 3\ncopy az", 0);
  std::vector<std::vector<std::string>> suggestions;
  for (const ErrorSite& site : analysis.errors)
    suggestions.push_back(suggestions_of(analysis, site));
  EXPECT_EQ(suggestions,
            (std::vector<std::vector<std::string>>{{"ab"}, {"ab", "ac"}, {"ab", "ac"}}));
}

// Many undefined labels beside many labels of about their length: the near
// misses stop at their budget (the errors in text order first) instead of
// comparing every error with every label.
TEST(AnalysisTest, NearMissesKeepToTheirBudget) {
  constexpr std::size_t kCount = 20'000;
  std::string source;
  for (std::size_t i = 0; i < kCount; ++i) {
    source += "n" + std::to_string(10'000 + i) + ": const 1\n";
  }
  for (std::size_t i = 0; i < kCount; ++i) {
    source += "copy m" + std::to_string(10'000 + i) + "\n";
  }
  const ProgramAnalysis analysis = analyze(source, 0);
  ASSERT_EQ(analysis.errors.size(), kCount);
  EXPECT_LE(analysis.near_miss_work, kNearMissWork);
  EXPECT_GT(analysis.near_miss_work, kNearMissWork - 16);  // spent, up to the last name's size
  // The first errors keep their one-edit neighbour; once the budget is
  // spent, no later error gets anything.
  EXPECT_EQ(suggestions_of(analysis, analysis.errors[0]), std::vector<std::string>{"n10000"});
  EXPECT_EQ(suggestions_of(analysis, analysis.errors[1]), std::vector<std::string>{"n10001"});
  const auto first_without = std::ranges::find_if(
      analysis.errors, [](const ErrorSite& site) { return site.suggestion_count == 0; });
  EXPECT_TRUE(std::all_of(first_without, analysis.errors.end(),
                          [](const ErrorSite& site) { return site.suggestion_count == 0; }));
  EXPECT_NE(first_without, analysis.errors.end());
}

// An analysis that keeps a few errors keeps them as the whole one has them
// (near misses included) and counts the rest; what the front ends need of
// the rest is counted too.
TEST(AnalysisTest, BoundedErrorsAreTheFirstOnesAndTheRestCounted) {
  std::string near_misses;  // the budget of near misses runs out in the middle
  for (std::size_t i = 0; i < 20'000; ++i) {
    near_misses += "n" + std::to_string(10'000 + i) + ": const 1\n";
  }
  for (std::size_t i = 0; i < 20'000; ++i) {
    near_misses += "copy m" + std::to_string(10'000 + i) + "\n";
  }
  const std::string sources[] = {
      "sortt 1\n+ 1 1 1\ncopy 7\ncopy hodnta\ninput 9\nhodnta: const 1\ncopy dole\ninput 4\n"
      "1: 2: copy dole\ninput 12\ndole: copy x\nx: id\n",
      "1: 1: 1: 1: 1: id\n",
      "konec:\n",
      near_misses,
  };
  const ErrorBounds bounds[] = {
      {.errors = 0},
      {.errors = 1},
      {.errors = 3},
      {.errors = 5, .first_line = 9, .last_line = 10},
      {.errors = 0, .first_line = 2, .last_line = 4},
      {.errors = 0, .first_line = 29'990, .last_line = 30'010},
  };
  for (const std::string& source : sources) {
    const ProgramAnalysis all = analyze(source, 1);
    std::map<std::string_view, std::size_t> last_definition;
    for (const LabelDefinition& label : all.labels) last_definition[all.name(label)] = label.line;
    for (const ErrorBounds& bound : bounds) {
      SCOPED_TRACE(source.substr(0, 40) + " kept " + std::to_string(bound.errors) + ", lines " +
                   std::to_string(bound.first_line) + " to " + std::to_string(bound.last_line));
      const ProgramAnalysis some = analyze(source, 1, bound);
      EXPECT_EQ(some.error_count, all.errors.size());
      EXPECT_EQ(all.error_count, all.errors.size());
      std::size_t kept = 0;
      std::size_t defined_below = 0;
      std::uint64_t input_row = 0;
      for (std::size_t i = 0; i < all.errors.size(); ++i) {
        const ErrorSite& site = all.errors[i];
        if (i < bound.errors ||
            (site.line > 0 && bound.first_line <= site.line && site.line <= bound.last_line)) {
          ASSERT_LT(kept, some.errors.size());
          const ErrorSite& same = some.errors[kept++];
          EXPECT_EQ(some.error(same), all.error(site)) << i;
          EXPECT_EQ(same.span, site.span) << i;
          EXPECT_EQ(suggestions_of(some, same), suggestions_of(all, site)) << i;
          continue;
        }
        if (site.kind == Kind::NoSuchInput) input_row = std::max(input_row, site.number);
        if (site.kind != Kind::UndefinedLabel) continue;
        const auto found = last_definition.find(all.text(site.line, site.word));
        defined_below += found != last_definition.end() && found->second >= site.line;
      }
      EXPECT_EQ(kept, some.errors.size());
      EXPECT_EQ(some.left_out_defined_below, defined_below);
      EXPECT_EQ(some.left_out_input_row, input_row);
      EXPECT_EQ(some.labels.size(), all.labels.size());
      EXPECT_EQ(some.references.size(), all.references.size());
      EXPECT_EQ(some.instructions.size(), all.instructions.size());
    }
  }
}

TEST(AnalysisTest, ProgramAboveTheFirstError) {
  struct Case {
    std::string_view source;
    std::size_t rows;
    std::size_t instructions;  // in the prefix
    std::size_t stop_line;
  };
  const Case cases[] = {
      {"x: input 1\ny: + x x\nz: +\n", 1, 2, 3},
      {"const 1\r\n# poznámka\r\ncopy 1\r\nw: copy 9\r\nw: copy 1\r\n", 0, 2, 4},
      {"a:\n\nb: const 2\nc:\n+ a b c\n", 0, 1, 5},  // labels that name a faulty line
      {"foo\nconst 1\n", 0, 0, 1},
      {"const 1\ncopy 1\n", 0, 0, 0},  // no error
      {"# nic\n", 0, 0, 0},            // an empty program
      {"const 1\ncopy 5\nfoo", 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ProgramAnalysis analysis = analyze(c.source, c.rows);
    const ProgramPrefix prefix = program_above_first_error(c.source, analysis, c.rows);
    EXPECT_EQ(prefix.program.size(), c.instructions);
    EXPECT_EQ(prefix.stop_line, c.stop_line);
  }
}

// Variants of a program with one fault on one line.
std::vector<std::string> faulty_variants(const std::string& source) {
  // A leading blank decides the place: such a fault goes to the end of the line, the others to its
  // start. Each line gives seven variants.
  const std::string_view faults[] = {"foo ", "1 ", "x y: ", "copy 999 ", "input 0", " 7", " nic"};
  std::vector<std::string> variants;
  std::size_t start = 0;
  while (start < source.size()) {
    // The last line may lack its line end; npos is then cut to the size, and the step to end + 1
    // finishes the loop.
    const std::size_t end = std::min(source.find('\n', start), source.size());
    for (const std::string_view fault : faults) {
      std::string variant = source;
      if (fault.starts_with(' ')) {
        variant.insert(end, fault);  // a surplus operand
      } else {
        variant.insert(start, fault);
      }
      variants.push_back(std::move(variant));
    }
    start = end + 1;
  }
  return variants;
}

// Over every example and its variants with a fault: the analysis has the
// parser's errors, and a bounded run the machine's values.
TEST(AnalysisTest, ExamplesAgreeWithParseAndMachine) {
  const std::filesystem::path examples = std::filesystem::path(TREVALO_SOURCE_DIR) / "examples";
  std::size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".trv") {
      continue;
    }
    SCOPED_TRACE(entry.path().string());
    const std::string source = read_file(entry.path());
    auto path = entry.path();
    const auto input = parse_input(read_file(path.replace_extension(".in")), std::nullopt);
    ASSERT_TRUE(input);
    expect_same_as_parse(source, input->rows.size());
    const ProgramAnalysis analysis = analyze(source, input->rows.size());
    ASSERT_TRUE(analysis.errors.empty());
    for (const std::string& variant : faulty_variants(source)) {
      expect_same_as_parse(variant, input->rows.size());
      // Above the fault, the program is the example's own beginning.
      const ProgramAnalysis faulty = analyze(variant, input->rows.size());
      const ProgramPrefix prefix = program_above_first_error(variant, faulty, input->rows.size());
      const auto above = std::ranges::count_if(
          faulty.instructions, [&](const InstructionSite& s) { return s.line < prefix.stop_line; });
      ASSERT_EQ(prefix.program.size(), static_cast<std::size_t>(above));
      EXPECT_TRUE(std::ranges::equal(prefix.program,
                                     std::span(analysis.program).first(prefix.program.size())));
      ++checked;
    }

    const BoundedRun run =
        run_bounded(analysis.program, *input,
                    {.max_work = std::numeric_limits<std::size_t>::max(), .values = 5});
    ASSERT_EQ(run.status, BoundedRun::Status::Ran);
    Machine machine(input->cores, input->rows);
    for (std::size_t i = 0; i < analysis.program.size(); ++i) {
      machine.exec(analysis.program[i]);
      const Vector& result = machine.last();
      const InstructionValues kept = run.results[i];
      ASSERT_EQ(kept.first.size(), std::min<std::size_t>(5, input->cores));
      for (std::size_t core = 0; core < kept.first.size(); ++core) {
        EXPECT_EQ(kept.first[core], result[core]) << i << " " << core;
      }
    }
  }
  EXPECT_GT(checked, 500U);
}

}  // namespace
}  // namespace trevalo
