#include "trevalo/teaching.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trevalo::teaching {
namespace {

// The limit is 80 characters: 80 times "č" is 160 bytes and comes back whole, while one more
// character brings the ellipsis.
TEST(Teaching, ExcerptCutsCharactersNotBytes) {
  const std::string eighty_czech = [] {
    std::string text;
    for (int i = 0; i < 80; ++i) text += "č";
    return text;
  }();
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"const 1", "const 1"},
      {eighty_czech, eighty_czech},
      {eighty_czech + "x", eighty_czech + "…"},
      {std::string(50'000, 'x'), std::string(80, 'x') + "…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    EXPECT_EQ(excerpt(c.text), c.expected);
  }
}

TEST(Teaching, LeftOutCountsInCzechPlurals) {
  const struct {
    std::size_t errors, notes;
    std::string expected;
  } cases[] = {
      {1, 0, "a 1 další chyba"},
      {2, 0, "a 2 další chyby"},
      {4, 0, "a 4 další chyby"},
      {5, 0, "a 5 dalších chyb"},
      {127'001, 0, "a 127001 dalších chyb"},
      {0, 1, "a 1 další poznámka"},
      {0, 3, "a 3 další poznámky"},
      {0, 12, "a 12 dalších poznámek"},
      {5, 2, "a 5 dalších chyb a 2 další poznámky"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(left_out(c.errors, c.notes), c.expected + " (ukazuje se prvních 1000)");
  }
}

TEST(Teaching, NearMissesAsAQuestion) {
  const struct {
    std::vector<std::string_view> names;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{"add"}, "nemysleli jste add?"},
      {{"add", "and"}, "nemysleli jste add, and?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(near_misses(c.names), c.expected);
  }
}

TEST(Teaching, ResultValues) {
  const std::vector<std::int64_t> values = {3, 1, 4};
  const InstructionValues plain{.first = values, .order = {}, .sources = {}};
  EXPECT_EQ(result_values(plain, 3), "⇒ 3 1 4");
  EXPECT_EQ(result_values(plain, 9), "⇒ 3 1 4 …");
  const std::vector<std::int64_t> sorted_values = {1, 3, 4};
  const std::vector<std::size_t> order = {1, 0, 2};
  const InstructionValues sorted{.first = sorted_values, .order = order, .sources = {}};
  EXPECT_EQ(result_values(sorted, 3), "⇒ 1 3 4   pořadí jader: 1 0 2");
}

TEST(Teaching, FirstValues) {
  const std::vector<std::int64_t> nine = {1, -2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(first_values(std::span(nine).first(3), 3), "1 -2 3");
  EXPECT_EQ(first_values(std::span(nine).first(3), 4), "1 -2 3 …");
  // At most eight values are shown: the ninth turns into the ellipsis although the count matches.
  EXPECT_EQ(first_values(nine, 9), "1 -2 3 4 5 6 7 8 …");
  const std::vector<std::size_t> order = {2, 0, 1};
  EXPECT_EQ(first_values(order, 3), "2 0 1");
}

TEST(Teaching, WhatReferencesAndLabelsName) {
  const ProgramAnalysis analysis = analyze("x: input 1\n\ny: + x 1\nkonec:\n", 1);
  ASSERT_EQ(analysis.references.size(), 3U);
  EXPECT_EQ(reference(analysis, analysis.references[0]), "Řádek vstupu 1");
  EXPECT_EQ(reference(analysis, analysis.references[1]),
            "Výsledek instrukce 1 na řádku 1 (návěští `x`)");
  EXPECT_EQ(reference(analysis, analysis.references[2]), "Výsledek instrukce 1 na řádku 1");
  EXPECT_EQ(bare_number(analysis, analysis.references[2]),
            "odkaz na výsledek instrukce 1 (řádek 1: input 1)");
  ASSERT_EQ(analysis.labels.size(), 3U);
  EXPECT_EQ(label(analysis.labels[1], analysis), "Návěští `y`: výsledek instrukce 2 na řádku 3");
  EXPECT_EQ(label(analysis.labels[2], analysis),
            "Návěští `konec` nepojmenovává žádnou instrukci (pod ním už žádná není)");
  EXPECT_EQ(label_detail(analysis.labels[1], "+ x 1"), "instrukce 2: + x 1");
  EXPECT_EQ(label_detail(analysis.labels[2], ""), "nepojmenovává nic");
}

// The mentions a front end links: the guide's sections, not a quoted program
// nor a number that names no section.
TEST(Teaching, SectionMentions) {
  const struct {
    std::string text;
    std::vector<std::pair<std::string, std::size_t>> expected;  // mention, section
  } cases[] = {
      {"kopie `X`; navíc seřadí pořadí jader (viz oddíl 5)", {{"oddíl 5", 5}}},
      {see_section(5), {{"oddíl 5", 5}}},
      {"oddíl 1 a oddíl 13, ne oddíl 14 ani oddíl 50", {{"oddíl 1", 1}, {"oddíl 13", 13}}},
      {"pododdíl 5, oddíl x, oddíl 5a, oddíl 05", {{"oddíl 05", 5}}},
      {"`# oddíl 5` a ```\n```trevalo\n# oddíl 6\n```\noddíl 7", {{"oddíl 7", 7}}},
      {"oddíl 99999999999999999999999", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<std::string, std::size_t>> found;
    for (const SectionMention& mention : section_mentions(c.text)) {
      found.emplace_back(c.text.substr(mention.begin, mention.end - mention.begin),
                         mention.section->number);
    }
    EXPECT_EQ(found, c.expected);
  }
  const GuideSection& order = *guide_section(5);
  EXPECT_EQ(section_address("file:///usr/share/doc/trevalo/jazyk.md", order),
            "file:///usr/share/doc/trevalo/jazyk.md#5-pořadí-jader-sort-left-right");
  EXPECT_EQ(section_at(order, "jazyk.html#5-pořadí-jader-sort-left-right"),
            "Oddíl 5 průvodce: jazyk.html#5-pořadí-jader-sort-left-right");
}

}  // namespace
}  // namespace trevalo::teaching
