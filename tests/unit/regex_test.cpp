#include "utils/regex.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Regex, ClassesHaveTheirUnicodeMeaning) {
  // "\d" takes Arabic-Indic digits, "\s" a no-break space, "\w" accented letters.
  const auto digits = fixed_regex(R"(n:\s+(\d+))").find("n:\u00a0\u0661\u0662");
  ASSERT_TRUE(digits);
  EXPECT_EQ(digits->text(1), "\u0661\u0662");
  const auto word = fixed_regex(R"(t:\s(\w+))").find("t: caña-x");
  ASSERT_TRUE(word);
  EXPECT_EQ(word->text(1), "caña");
  const auto non_space = fixed_regex(R"(\S+)").find("  ünï\u2003x");
  ASSERT_TRUE(non_space);
  EXPECT_EQ(non_space->text(0), "ünï");
}

TEST(Regex, MultiLineCaretFollowsLineFeedsOnlyAndOffsetsAreBytes) {
  const auto regex = fixed_regex("(?m)^b");
  const std::string text = "é\rb\nb";
  const auto match = regex.find(text);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->start(), 5u);  // "é" is two bytes; "\r" alone opens no line
  // A search that starts inside the subject still sees the line start before it.
  EXPECT_FALSE(fixed_regex("(?m)^x").find("ax", 1));
}

TEST(Regex, EscapedTextMatchesOnlyItself) {
  for (const std::string id : {"a.b", "x[1]", "(?m)^.*", "a+b|c", "\\d{2}", "$^", "#-~&", ""}) {
    SCOPED_TRACE(id);
    const auto regex = Regex::compile("^" + escape_pattern_text(id) + "$");
    ASSERT_TRUE(regex);
    EXPECT_TRUE(regex->find(id));
    EXPECT_FALSE(regex->find(id + "x"));
  }
  EXPECT_FALSE(fixed_regex(escape_pattern_text("a.b")).find("axb"));
  EXPECT_EQ(escape_pattern_text("a.ü"), "a\\.ü");
}

TEST(Regex, InvalidUtf8NeitherBreaksCompileCheckNorSearch) {
  EXPECT_FALSE(Regex::compile("\xff"));
  const std::string subject = "\xff\xfe key: 7";
  const auto match = fixed_regex(R"(key: (\d))").find(subject);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->text(1), "7");
}

TEST(Regex, ForEachMatchAndReplaceAll) {
  std::vector<std::string> found;
  fixed_regex(R"(\d+)").for_each_match("a1 b22 c333", [&](const Regex::Match& m) {
    found.emplace_back(m.text(0));
    return found.size() < 2;
  });
  EXPECT_EQ(found, (std::vector<std::string>{"1", "22"}));
  EXPECT_EQ(fixed_regex("<[^>]*>").replace_all("<b>AB</b> <i>1", ""), "AB 1");
  const auto unset = fixed_regex("(a)|(b)").find("b");
  ASSERT_TRUE(unset);
  EXPECT_FALSE(unset->group(1));
  EXPECT_EQ(unset->group(2), "b");
}

}  // namespace
