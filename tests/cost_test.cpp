#include "trevalo/cost.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "trevalo/parse.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo {
namespace {

// The explanation of `source` as a checker makes it: every instruction with its line.
CostExplanation explain(std::string_view source) {
  class Lines final : public ParseListener {
   public:
    void line(const ParsedLine& line) override {
      if (line.has_instruction()) lines.push_back(line.number);
    }
    std::vector<std::size_t> lines;
  } collector;
  auto program = parse(source, std::numeric_limits<std::size_t>::max(), collector);
  EXPECT_TRUE(program.has_value()) << source;
  if (!program) return {};
  return explain_cost(*program, collector.lines);
}

std::vector<std::string> texts(std::string_view source) {
  std::vector<std::string> out;
  for (const CostNote& note : cost_notes(explain(source))) out.push_back(note_text(note));
  return out;
}

std::string repeated(std::string_view line, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += line;
  return out;
}

TEST(Cost, Grouped) {
  const struct {
    std::size_t count;
    const char* expected;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1 000"}, {1023, "1 023"}, {1234567, "1 234 567"}};
  for (const auto& c : cases) EXPECT_EQ(grouped(c.count), c.expected);
}

// The student's way to a prefix sum: one value shifted again and again.
TEST(Cost, ChainOfShiftsIsOneRunAndOneChain) {
  const std::string program =
      "x: input 1\ni: id\nnula: const 0\n\nz: left x\n" + repeated("z: left z\n", 1022) + "+ z x\n";
  const CostExplanation explanation = explain(program);
  EXPECT_EQ(explanation.cost, (Cost{.instructions = 1027, .moves = 1023}));
  ASSERT_EQ(explanation.runs.size(), 3u);
  EXPECT_EQ(explanation.runs[1].first_line, 5u);
  EXPECT_EQ(explanation.runs[1].last_line, 1027u);
  EXPECT_EQ(explanation.rest, (Cost{.instructions = 0, .moves = 0}));
  ASSERT_EQ(explanation.chains.size(), 1u);
  EXPECT_EQ(explanation.chains[0],
            (ShiftChain{.lines = {5, 1027}, .count = 1023, .side = Side::Left}));
  // i and nula reach nothing.
  EXPECT_EQ(explanation.unused_count, 2u);
  EXPECT_EQ(explanation.unused, (std::vector<LineRange>{{2, 3}}));

  const std::vector<std::string> expected = {
      "řádky 1–3: různé instrukce (instrukcí: 3, přesunů: 0)",
      "řádky 5–1027: 1 023× `left` za sebou (instrukcí: 1 023, přesunů: 1 023)",
      "řádek 1028: `+` (instrukcí: 1, přesunů: 0)",
      "řádky 5–1027: jedna hodnota se posouvá 1 023× `left`, pokaždé jen o jedno místo v pořadí "
      "jader (přesunů: 1 023). `left` a `right` posílají hodnoty sousedům v pořadí jader a to "
      "pořadí mění `sort`: po vhodném řazení je sousedem jádra jádro o několik míst dál a jediné "
      "`left` posune hodnoty o víc míst najednou. (viz oddíl 5 průvodce: Pořadí jader: `sort`, "
      "`left`, `right`)",
      "Instrukcí, jejichž výsledek se k poslednímu výsledku nedostane: 2 (řádky 2–3); `sort` se "
      "počítá za použitý, jen když po něm přijde `left` nebo `right`. Limit tyto instrukce platit "
      "nemusí.",
  };
  EXPECT_EQ(texts(program), expected);
  const std::vector<CostNote> notes = cost_notes(explanation);
  EXPECT_EQ(notes[3].guide_section, 5u);
  EXPECT_EQ(notes[3].lines, (LineRange{5, 1027}));
  EXPECT_EQ(notes[2].lines, (LineRange{1028, 1028}));
}

// A block repeated: a step of a prefix sum, three times. Each step sorts by
// the same key again, so the constant, the key and the sort are duplicates.
TEST(Cost, RepeatedBlockIsOneRun) {
  const std::string step =
      "d: const 1\nzb: % i d\nporadi: sort zb\nz: left P\nma: >= i d\np: if ma z nula\nP: + P p\n";
  const std::string program = "x: input 1\ni: id\nnula: const 0\nP: copy x\n" + step + step + step;
  const CostExplanation explanation = explain(program);
  ASSERT_FALSE(explanation.runs.empty());
  const CostRun& run = explanation.runs.back();
  EXPECT_EQ(run.first_line, 5u);
  EXPECT_EQ(run.last_line, 25u);
  EXPECT_EQ(run.period, 7u);
  EXPECT_EQ(run.repeats, 3u);
  EXPECT_EQ(run.cost, (Cost{.instructions = 21, .moves = 6}));
  EXPECT_EQ(
      cost_notes(explanation).back().text,
      "Instrukcí, které znovu počítají hotovou hodnotu: 8. Řádek 12 (`const 1`) dává totéž co "
      "řádek 5, řádek 13 (`% 2 12`) dává totéž co řádek 6, řádek 14 (`sort 13`) dává totéž co "
      "řádek 7 a další. Limit je nemusí platit: dřívější výsledek se dá použít znovu, odkazem "
      "na jeho řádek nebo návěští.");
  EXPECT_TRUE(explanation.chains.empty());
}

struct ShapeCase {
  const char* name;
  const char* program;
  std::size_t duplicates;
  std::size_t unused;
  std::size_t chains;
};

class Shapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, Counts) {
  const ShapeCase& c = GetParam();
  const CostExplanation explanation = explain(c.program);
  EXPECT_EQ(explanation.duplicate_count, c.duplicates);
  EXPECT_EQ(explanation.unused_count, c.unused);
  EXPECT_EQ(explanation.chains.size(), c.chains);
}

INSTANTIATE_TEST_SUITE_P(
    Cost, Shapes,
    testing::Values(
        ShapeCase{"single", "id\n", 0, 0, 0},
        ShapeCase{"commutative", "a: input 1\nb: input 2\n+ a b\n+ b a\n* 3 4\n", 1, 0, 0},
        ShapeCase{"not_commutative", "a: input 1\nb: input 2\nx: - a b\ny: - b a\n* x y\n", 0, 0,
                  0},
        ShapeCase{"through_copy", "a: input 1\nc: copy a\n< a a\n< c c\n+ 3 4\n", 1, 0, 0},
        ShapeCase{"same_const", "const 1\nconst 1\n+ 1 2\n", 1, 0, 0},
        ShapeCase{"different_const", "const 1\nconst 2\n+ 1 2\n", 0, 0, 0},
        // A shift after another sort sees another order.
        ShapeCase{"shift_after_sort", "a: input 1\nl: left a\nsort a\nm: left a\n+ l m\n", 0, 0, 0},
        ShapeCase{"shift_same_order", "a: input 1\nl: left a\nm: left a\n+ l m\n", 1, 0, 0},
        // A second sort by the same value changes nothing (the sort is stable).
        ShapeCase{"sort_twice", "a: input 1\nsort a\nsort a\nleft a\n", 1, 0, 0},
        ShapeCase{"sort_other", "a: input 1\nb: input 2\nsort a\nsort b\nleft a\n", 0, 0, 0},
        // A sort with no shift after it is an unused instruction; one above a
        // used shift is used (a later sort starts from its order).
        ShapeCase{"sort_unused", "a: input 1\nleft a\nsort a\ncopy 2\n", 0, 1, 0},
        ShapeCase{"sort_before_sort", "a: input 1\nb: input 2\nsort b\nsort a\nleft a\n", 0, 0, 0},
        ShapeCase{"unused_chain", "a: input 1\nb: + a a\nc: * b b\nid\n", 0, 3, 0},
        ShapeCase{"two_shifts_no_chain", "a: input 1\nb: left a\nleft b\n", 0, 0, 0},
        ShapeCase{"mixed_sides_no_chain", "a: input 1\nb: left a\nc: right b\nleft c\n", 0, 0, 0},
        ShapeCase{"right_chain", "a: input 1\nb: right a\nc: right b\nright c\n", 0, 0, 1}),
    [](const testing::TestParamInfo<ShapeCase>& param_info) { return param_info.param.name; });

TEST(Cost, EmptyProgramExplainsNothing) {
  const CostExplanation explanation = explain_cost({}, {});
  EXPECT_TRUE(cost_notes(explanation).empty());
}

TEST(Cost, KeepsTheCostliestRunsInTextOrder) {
  // Four runs of shifts, the second the shortest; a const between each.
  const std::string program = "a: input 1\n" + repeated("b: left a\n", 5) + "const 1\n" +
                              repeated("b: left a\n", 2) + "const 2\n" +
                              repeated("b: left a\n", 4) + "const 3\n" + repeated("b: left a\n", 3);
  const CostExplanation explanation = explain(program);
  ASSERT_EQ(explanation.runs.size(), kShownRuns);
  EXPECT_EQ(explanation.runs[0].cost.moves, 5u);
  EXPECT_EQ(explanation.runs[1].cost.moves, 4u);  // 2 + 2, lines 7-12
  EXPECT_EQ(explanation.runs[2].cost.moves, 3u);
  EXPECT_LT(explanation.runs[0].first_line, explanation.runs[1].first_line);
  // Lines 7-12 repeat a block of three (const, left, left) twice.
  EXPECT_EQ(explanation.runs[1].period, 3u);
  EXPECT_EQ(explanation.rest, (Cost{.instructions = 4, .moves = 2}));
}

TEST(Cost, UnusedStretchesAreBounded) {
  std::string program = "a: input 1\n";
  for (int i = 0; i < 10; ++i) program += "id\na: + a a\n";
  const CostExplanation explanation = explain(program);
  EXPECT_EQ(explanation.unused_count, 10u);
  EXPECT_EQ(explanation.unused_stretches, 10u);
  EXPECT_EQ(explanation.unused.size(), kShownUnusedRanges);
  EXPECT_NE(cost_notes(explanation).back().text.find("(řádky 2, 4, 6, 8 a další)"),
            std::string::npos);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The sections a text names are the guide's, with the anchors its table of contents uses.
TEST(Cost, GuideSectionsMatchTheGuide) {
  const std::string guide = read_file(std::filesystem::path(TREVALO_SOURCE_DIR) / "docs/jazyk.md");
  ASSERT_FALSE(guide.empty());
  for (const teaching::GuideSection& section : teaching::guide_sections()) {
    const std::string heading =
        "\n## " + std::to_string(section.number) + ". " + std::string(section.title) + "\n";
    EXPECT_NE(guide.find(heading), std::string::npos) << heading;
    const std::string link = "](#" + std::string(section.anchor) + ")";
    EXPECT_NE(guide.find(link), std::string::npos) << link;
  }
  EXPECT_EQ(teaching::guide_section(14), nullptr);
}

}  // namespace
}  // namespace trevalo
