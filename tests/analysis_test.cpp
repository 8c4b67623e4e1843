#include "trevalo/analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "trevalo/input.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/parse.hpp"

namespace trevalo {
namespace {

using Kind = ParseInstructionError::Kind;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The text of line `line` (1-based) without its line ending.
std::string_view line_text(std::string_view source, std::size_t line) {
  for (std::size_t n = 1; n < line; ++n) {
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
    EXPECT_EQ(site.error, parsed.error()[i]);
    if (site.error.kind == ParseError::Kind::EmptyProgram) {
      continue;
    }
    EXPECT_EQ(site.line, site.error.line);
    const std::string_view word = spanned(source, site.line, site.span);
    switch (site.error.error.kind) {
      case Kind::UnknownInstruction:
      case Kind::UndefinedLabel:
      case Kind::InvalidNumber:
        EXPECT_EQ(word, site.error.error.text);
        break;
      case Kind::InvalidLabel:
        EXPECT_EQ(word, site.error.error.text.empty() ? ":" : site.error.error.text);
        break;
      case Kind::WrongArgumentCount:
        EXPECT_TRUE(word.starts_with(site.error.error.text)) << word;
        break;
      case Kind::NoSuchResult:
      case Kind::NoSuchInput:
        EXPECT_FALSE(word.empty());
        break;
    }
  }
}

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
    EXPECT_EQ(analysis.errors[0].error.error.kind, c.kind);
    EXPECT_EQ(analysis.errors[0].line, c.line);
    EXPECT_EQ(analysis.errors[0].span, c.span);
    expect_same_as_parse(c.source, c.rows);
  }
}

TEST(AnalysisTest, EmptyProgramHasNoPosition) {
  const ProgramAnalysis analysis = analyze("# nic\n\nx:\n", 0);
  ASSERT_EQ(analysis.errors.size(), 1U);
  EXPECT_EQ(analysis.errors[0].error.kind, ParseError::Kind::EmptyProgram);
  EXPECT_EQ(analysis.errors[0].line, 0U);
  ASSERT_EQ(analysis.labels.size(), 1U);
  EXPECT_EQ(analysis.labels[0].instruction, std::nullopt);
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
    EXPECT_EQ(analysis.labels[i].name, labels[i].name);
    EXPECT_EQ(analysis.labels[i].line, labels[i].line);
    EXPECT_EQ(analysis.labels[i].span, labels[i].span);
    EXPECT_EQ(analysis.labels[i].instruction, labels[i].instruction);
    EXPECT_TRUE(analysis.labels[i].valid);
  }

  using Target = Reference::Target;
  const Reference references[] = {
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
    const Reference& want = references[i];
    EXPECT_EQ(got.line, want.line);
    EXPECT_EQ(got.span, want.span);
    EXPECT_EQ(got.instruction, want.instruction);
    EXPECT_EQ(got.operand, want.operand);
    EXPECT_EQ(got.by_label, want.by_label);
    EXPECT_EQ(got.target, want.target);
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.target_line, want.target_line);
    EXPECT_EQ(got.label, want.label);
  }

  ASSERT_EQ(analysis.instructions.size(), 6U);
  const InstructionSite& add = analysis.instructions[1];
  EXPECT_EQ(add.line, 3U);
  EXPECT_EQ(add.name, (Span{2, 3}));
  EXPECT_EQ(add.operands, (std::vector<Span>{{4, 5}, {6, 7}}));
  EXPECT_EQ(add.spec, find_spec("+"));
  EXPECT_TRUE(add.parsed);
  EXPECT_EQ(analysis.instructions[5].name, (Span{6, 10}));
}

TEST(AnalysisTest, FailedLinesKeepTheirPositionsAndResolvedOperands) {
  const std::string_view source = "a: const 1\nfoo a b c d\nif a 1 nic\n+ 3 a";
  const ProgramAnalysis analysis = analyze(source, 0);
  ASSERT_EQ(analysis.instructions.size(), 4U);
  EXPECT_EQ(analysis.instructions[1].spec, nullptr);
  EXPECT_FALSE(analysis.instructions[1].parsed);
  EXPECT_EQ(analysis.instructions[1].operands.size(), 4U);
  EXPECT_FALSE(analysis.instructions[2].parsed);
  // "if a 1 nic": the two operands before the undefined label are resolved.
  ASSERT_EQ(analysis.references.size(), 4U);
  EXPECT_EQ(analysis.references[0].span, (Span{3, 4}));
  EXPECT_EQ(analysis.references[1].span, (Span{5, 6}));
  // "+ 3 a": numbers count failed instruction lines too, and so do labels.
  EXPECT_EQ(analysis.references[2].index, 2U);
  EXPECT_EQ(analysis.references[2].target_line, 3U);
  EXPECT_EQ(analysis.references[3].index, 0U);
  expect_same_as_parse(source, 0);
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
    EXPECT_EQ(analysis.errors.back().suggestions, c.suggestions);
  }
}

TEST(AnalysisTest, ClosestNames) {
  const std::vector<std::string_view> names = {"alfa", "alfa", "beta", "ž", "žížala"};
  using Names = std::vector<std::string_view>;
  EXPECT_EQ(closest_names("alfaa", names), (Names{"alfa"}));
  EXPECT_EQ(closest_names("alfa", names), (Names{}));
  EXPECT_EQ(closest_names("z", names), (Names{"ž"}));
  EXPECT_EQ(closest_names("zížal", names), (Names{"žížala"}));  // two edits
  EXPECT_EQ(closest_names("zizala", names), (Names{}));         // three edits
  EXPECT_EQ(closest_names("", names), (Names{"ž"}));
  // Ill-formed bytes count one code point each, as they decode.
  const std::vector<std::string_view> broken = {"a\x80", "\x80\x80\x80\x80", "\xC3\xA1" "b"};
  EXPECT_EQ(closest_names("ab", broken), (Names{"a\x80", "\xC3\xA1" "b"}));
  EXPECT_EQ(closest_names("\xFF\xFF\xFF", broken), (Names{"\x80\x80\x80\x80"}));
}

// Each undefined label is offered the labels entered above its own line,
// whatever comes later (a new label, a redefinition).
TEST(AnalysisTest, SuggestsTheLabelsAboveEachError) {
  const ProgramAnalysis analysis = analyze(
      "ab: const 1\ncopy ax\nac: const 2\ncopy ay\nab: const 3\ncopy az", 0);
  std::vector<std::vector<std::string>> suggestions;
  for (const ErrorSite& site : analysis.errors) suggestions.push_back(site.suggestions);
  EXPECT_EQ(suggestions, (std::vector<std::vector<std::string>>{
                             {"ab"}, {"ab", "ac"}, {"ab", "ac"}}));
}

TEST(AnalysisTest, HelpForEveryInstructionName) {
  for (std::size_t i = 0; i < kInstructionSpecs.size(); ++i) {
    const InstructionHelp* help = instruction_help(kInstructionSpecs[i].name);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help, &kInstructionHelp[i]);
    EXPECT_EQ(help->name, kInstructionSpecs[i].name);
    EXPECT_FALSE(help->summary.empty());
  }
  EXPECT_EQ(instruction_help("Sort"), nullptr);
  EXPECT_EQ(instruction_help("+ "), nullptr);
}

// Every row of the guide's instruction table has the help table's texts.
TEST(AnalysisTest, HelpMatchesTheGuide) {
  const std::string guide = read_file(std::filesystem::path(TREVALO_SOURCE_DIR) / "docs/jazyk.md");
  ASSERT_FALSE(guide.empty());
  for (const InstructionHelp& help : kInstructionHelp) {
    std::string row = "| `" + std::string(help.syntax) + "` | " + std::string(help.operands) +
                      " | " + std::string(help.summary) + " |";
    if (help.name == "|") {
      row.replace(row.find("`|") + 1, 1, "\\|");
    }
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
}

TEST(AnalysisTest, BoundedRunShowsValuesAndTheOrderAfterASort) {
  const auto program = parse("a: input 1\ni: id\nsort a\nleft i\nconst -7", 1);
  ASSERT_TRUE(program);
  const InputRows input{.rows = {{30, 10, 20, 10}}, .cores = 4};

  const BoundedRun run = run_bounded(*program, input, RunLimits{.max_work = 24, .values = 3});
  EXPECT_EQ(run.status, BoundedRun::Status::Ran);
  EXPECT_EQ(run.work, 24U);  // 4 cores × (5 instructions + 1 row)
  using Values = std::vector<std::int64_t>;
  using Order = std::vector<std::size_t>;
  ASSERT_EQ(run.results.size(), 5U);
  EXPECT_EQ(run.results[0].first, (Values{30, 10, 20}));
  EXPECT_EQ(run.results[1].first, (Values{0, 1, 2}));
  EXPECT_EQ(run.results[2].first, (Values{30, 10, 20}));
  EXPECT_EQ(run.results[2].order, (Order{1, 3, 2}));
  EXPECT_EQ(run.results[3].first, (Values{2, 0, 3}));  // neighbours in the order 1 3 2 0
  EXPECT_TRUE(run.results[3].order.empty());
  EXPECT_EQ(run.results[4].first, (Values{-7, -7, -7}));

  // Where the left's values came from: the core before each in the order.
  EXPECT_EQ(run.results[3].sources, (Order{2, 0, 3}));
  EXPECT_TRUE(run.results[2].sources.empty());

  const BoundedRun all = run_bounded(*program, input, RunLimits{.max_work = 24, .values = 10});
  EXPECT_EQ(all.results[2].order, (Order{1, 3, 2, 0}));
  EXPECT_EQ(all.results[3].first, (Values{2, 0, 3, 1}));
  EXPECT_EQ(all.results[3].sources, (Order{2, 0, 3, 1}));
}

TEST(AnalysisTest, BoundedRunTellsWhereLeftAndRightTookTheirValues) {
  const auto program = parse("i: id\nleft i\nright i", 0);
  ASSERT_TRUE(program);
  using Cores = std::vector<std::size_t>;
  const BoundedRun run =
      run_bounded(*program, InputRows{.rows = {}, .cores = 5}, {.max_work = 100, .values = 5});
  EXPECT_EQ(run.results[1].sources, (Cores{4, 0, 1, 2, 3}));
  EXPECT_EQ(run.results[2].sources, (Cores{1, 2, 3, 4, 0}));
  // The values agree: a core's value is its source's.
  EXPECT_EQ(run.results[1].first, (std::vector<std::int64_t>{4, 0, 1, 2, 3}));
  const BoundedRun one =
      run_bounded(*program, InputRows{.rows = {}, .cores = 1}, {.max_work = 100, .values = 5});
  EXPECT_EQ(one.results[1].sources, (Cores{0}));
}

TEST(AnalysisTest, BoundedRunSkipsWorkOverTheLimit) {
  const auto program = parse("id\nsort 1", 0);
  ASSERT_TRUE(program);
  const BoundedRun small =
      run_bounded(*program, InputRows{.rows = {}, .cores = 4}, {.max_work = 7, .values = 2});
  EXPECT_EQ(small.status, BoundedRun::Status::TooLarge);
  EXPECT_EQ(small.work, 8U);
  EXPECT_TRUE(small.results.empty());

  // A core count far beyond memory is refused before anything is allocated.
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2 + 1;
  const BoundedRun refused =
      run_bounded(*program, InputRows{.rows = {}, .cores = huge}, {.max_work = huge, .values = 2});
  EXPECT_EQ(refused.status, BoundedRun::Status::TooLarge);
  EXPECT_EQ(refused.work, std::numeric_limits<std::size_t>::max());

  const BoundedRun empty =
      run_bounded(*program, InputRows{.rows = {}, .cores = 0}, {.max_work = 0, .values = 2});
  EXPECT_EQ(empty.status, BoundedRun::Status::Ran);
  ASSERT_EQ(empty.results.size(), 2U);
  EXPECT_TRUE(empty.results[1].first.empty());
}

// Variants of a program with one fault on one line.
std::vector<std::string> faulty_variants(const std::string& source) {
  const std::string_view faults[] = {"foo ", "1 ", "x y: ", "copy 999 ", "input 0", " 7", " nic"};
  std::vector<std::string> variants;
  std::size_t start = 0;
  while (start < source.size()) {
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
    if (entry.path().extension() != ".txt") {
      continue;
    }
    SCOPED_TRACE(entry.path().string());
    const std::string source = read_file(entry.path());
    auto path = entry.path();
    const auto input = parse_input(read_file(path.replace_extension(".in")), std::nullopt);
    ASSERT_TRUE(input);
    expect_same_as_parse(source, input->rows.size());
    for (const std::string& variant : faulty_variants(source)) {
      expect_same_as_parse(variant, input->rows.size());
      ++checked;
    }

    const ProgramAnalysis analysis = analyze(source, input->rows.size());
    ASSERT_TRUE(analysis.errors.empty());
    const BoundedRun run =
        run_bounded(analysis.program, *input,
                    {.max_work = std::numeric_limits<std::size_t>::max(), .values = 5});
    ASSERT_EQ(run.status, BoundedRun::Status::Ran);
    Machine machine(input->cores, input->rows);
    for (std::size_t i = 0; i < analysis.program.size(); ++i) {
      machine.exec(analysis.program[i]);
      const Vector& result = machine.results().back();
      ASSERT_EQ(run.results[i].first.size(), std::min<std::size_t>(5, input->cores));
      for (std::size_t core = 0; core < run.results[i].first.size(); ++core) {
        EXPECT_EQ(run.results[i].first[core], result[core]) << i << " " << core;
      }
    }
  }
  EXPECT_GT(checked, 500U);
}

}  // namespace
}  // namespace trevalo
