#include "trevalo/line_syntax.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevalo {
namespace {

TEST(LineSyntax, SplitsCommentLabelsAndWords) {
  struct Label {
    std::string_view name;
    Span span;
    bool valid;
  };
  struct Case {
    std::string_view line;
    std::optional<std::string_view> comment;
    std::vector<Label> labels;
    std::vector<Span> words;
  };
  const Case cases[] = {
      {"", std::nullopt, {}, {}},
      {"  copy  x ", std::nullopt, {}, {{2, 6}, {8, 9}}},
      {"a: b :+ 1 2",
       std::nullopt,
       {{"a", {0, 1}, true}, {"b", {3, 4}, true}},
       {{6, 7}, {8, 9}, {10, 11}}},
      // The comment is cut first: a ":" or "#" inside it is text.
      {"x: id # a: b # c", " a: b # c", {{"x", {0, 1}, true}}, {{3, 5}}},
      {"#", "", {}, {}},
      // An empty name is placed at its ":"; names are checked, not dropped.
      {" : 12: čas:",
       std::nullopt,
       {{"", {1, 2}, false}, {"12", {3, 5}, false}, {"čas", {7, 11}, true}},
       {}},
      {"a b: c", std::nullopt, {{"a b", {0, 3}, false}}, {{5, 6}}},
      {"::x", std::nullopt, {{"", {0, 1}, false}, {"", {1, 2}, false}}, {{2, 3}}},
      {"  :", std::nullopt, {{"", {2, 3}, false}}, {}},
  };
  LineSyntax syntax;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    split_line(c.line, syntax);  // reused: nothing of the previous line stays
    EXPECT_EQ(syntax.text, c.line);
    EXPECT_EQ(syntax.comment, c.comment);
    const std::vector<LabelSyntax> labels(syntax.labels.begin(), syntax.labels.end());
    ASSERT_EQ(labels.size(), c.labels.size());
    EXPECT_EQ(syntax.labels.size(), c.labels.size());
    EXPECT_EQ(syntax.labels.empty(), c.labels.empty());
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      EXPECT_EQ(labels[i].name, c.labels[i].name);
      EXPECT_EQ(labels[i].span, c.labels[i].span);
      EXPECT_EQ(labels[i].valid, c.labels[i].valid);
    }
    std::vector<Span> words;
    for (const std::string_view word : syntax.words) {
      words.push_back(syntax.span(word));
      EXPECT_EQ(c.line.substr(words.back().begin, word.size()), word);
    }
    EXPECT_EQ(words, c.words);
  }
}

TEST(LineSyntax, NextLineDropsTheLineEnding) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\n\nc", {"a", "b", "", "c"}},
      {"\r\n", {""}},
      {"a\rb\r\r\n", {"a\rb\r"}},  // only the CR before the LF belongs to the ending
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string_view> lines;
    // next_line shortens `rest`, which is what ends this loop. "a\n" leaves nothing after the
    // first call, so no empty line follows a final line ending, but "b\n\nc" does have an empty
    // line in the middle.
    for (std::string_view rest = c.text; !rest.empty();) {
      lines.push_back(next_line(rest));
    }
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace trevalo
