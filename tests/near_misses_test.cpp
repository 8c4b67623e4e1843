#include "trevalo/near_misses.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace trevalo {
namespace {

TEST(NearMisses, ClosestNames) {
  const std::vector<std::string_view> names = {"alfa", "alfa", "beta", "ž", "žížala"};
  using Names = std::vector<std::string_view>;
  EXPECT_EQ(closest_names("alfaa", names), (Names{"alfa"}));
  EXPECT_EQ(closest_names("alfa", names), (Names{}));
  EXPECT_EQ(closest_names("z", names), (Names{"ž"}));
  EXPECT_EQ(closest_names("zížal", names), (Names{"žížala"}));  // two edits
  EXPECT_EQ(closest_names("zizala", names), (Names{}));         // three edits
  EXPECT_EQ(closest_names("", names), (Names{"ž"}));
  // Ill-formed bytes count one code point each, as they decode.
  const std::vector<std::string_view> broken = {"a\x80", "\x80\x80\x80\x80",
                                                "\xC3\xA1"
                                                "b"};
  EXPECT_EQ(closest_names("ab", broken), (Names{"a\x80",
                                                "\xC3\xA1"
                                                "b"}));
  EXPECT_EQ(closest_names("\xFF\xFF\xFF", broken), (Names{"\x80\x80\x80\x80"}));
}

// The plain Levenshtein distance over code points of a small alphabet, as
// the rule of closest_names states it.
std::size_t levenshtein(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Random words of "a", "b", "č" and "B": whatever shortcut the search takes,
// it offers exactly the candidates at the smallest distance within the limit
// (the same in any ASCII letter case counting as 0).
TEST(NearMisses, ClosestNamesAgreesWithThePlainDistance) {
  const std::u32string letters = U"abčB";
  const auto utf8 = [](const std::u32string& word) {
    std::string out;
    for (const char32_t c : word) out += c == U'č' ? "č" : std::string(1, static_cast<char>(c));
    return out;
  };
  const auto lower = [](std::u32string word) {
    for (char32_t& c : word) c = c == U'B' ? U'b' : c;
    return word;
  };
  std::mt19937 random(3);
  const auto random_word = [&] {
    std::u32string word(random() % 8, U'a');
    for (char32_t& c : word) c = letters[random() % letters.size()];
    return word;
  };
  for (int round = 0; round < 300; ++round) {
    const std::u32string word = random_word();
    std::vector<std::u32string> candidates(12);
    for (std::u32string& candidate : candidates) candidate = random_word();
    std::vector<std::string> texts;
    for (const std::u32string& candidate : candidates) texts.push_back(utf8(candidate));
    const std::vector<std::string_view> views(texts.begin(), texts.end());

    const std::size_t limit = word.size() <= 3 ? 1 : 2;
    std::size_t best = limit + 1;
    std::vector<std::string_view> expected;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i] == word) continue;
      const std::size_t distance =
          lower(candidates[i]) == lower(word) ? 0 : levenshtein(candidates[i], word);
      if (distance > limit || distance > best) continue;
      if (distance < best) expected.clear();
      best = distance;
      if (std::ranges::find(expected, views[i]) == expected.end()) expected.push_back(views[i]);
    }
    SCOPED_TRACE(utf8(word));
    EXPECT_EQ(closest_names(utf8(word), views), expected);
  }
}

}  // namespace
}  // namespace trevalo
