#include "utils/regex.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace qh {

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

TEST(Regex, ClassMembershipFollowsUnicodePropertiesNotPcre2) {
  struct Case {
    const char* character;
    bool space;
    bool word;
    bool digit;
  };
  const Case cases[] = {
      {" ", true, false, false},
      {"\u180e", false, false, false},  // Mongolian vowel separator: no longer White_Space
      {"\u3000", true, false, false},   // ideographic space
      {"\u0085", true, false, false},   // next line
      {"\u200b", false, false, false},  // zero-width space
      {"\u0301", false, true, false},   // combining acute accent (M)
      {"\u203f", false, true, false},   // undertie (Pc)
      {"_", false, true, false},
      {"\u200c", false, true, false},   // zero-width non-joiner (Join_Control)
      {"\u200d", false, true, false},   // zero-width joiner (Join_Control)
      {"\u00b2", false, false, false},  // superscript two is No, not Nd
      {"\u00bd", false, false, false},  // one half
      {"\u0663", false, true, true},    // Arabic-Indic three
      {"7", false, true, true},
      {"\u2163", false, true, false},  // Roman numeral four: Nl, Alphabetic
      {"\u00e9", false, true, false},
      {"-", false, false, false},
  };
  struct Class {
    std::string escape;
    std::string negation;
    bool Case::*member;
  };
  const Class classes[] = {
      {"\\s", "\\S", &Case::space}, {"\\w", "\\W", &Case::word}, {"\\d", "\\D", &Case::digit}};
  for (const Class& cls : classes) {
    const Regex plain = fixed_regex("^" + cls.escape + "$");
    const Regex negated = fixed_regex("^" + cls.negation + "$");
    // Inside brackets the spelling differs.
    const Regex bracketed = fixed_regex("^[" + cls.escape + "]$");
    const Regex bracketed_negated = fixed_regex("^[^" + cls.escape + "]$");
    for (const Case& c : cases) {
      SCOPED_TRACE(cls.escape + " \"" + c.character + "\"");
      const bool member = c.*cls.member;
      EXPECT_EQ(plain.find(c.character).has_value(), member);
      EXPECT_EQ(negated.find(c.character).has_value(), !member);
      EXPECT_EQ(bracketed.find(c.character).has_value(), member);
      EXPECT_EQ(bracketed_negated.find(c.character).has_value(), !member);
    }
  }
}

TEST(Regex, ClassEscapesAreSpelledOnlyWhereTheyStand) {
  // An escaped backslash, quoted text, a leading "]" and a POSIX name keep their meaning, and
  // "\w" after them is spelled for where it stands, in brackets or not.
  EXPECT_TRUE(fixed_regex(R"(^\\w$)").find("\\w"));
  EXPECT_TRUE(fixed_regex(R"(^\Q\w[\E\w$)").find("\\w[\u0301"));
  EXPECT_TRUE(fixed_regex(R"(^[]\w]+$)").find("]a\u0301]"));
  EXPECT_TRUE(fixed_regex(R"(^[^]\w]$)").find("-"));
  EXPECT_TRUE(fixed_regex(R"(^[[:digit:]\w]+$)").find("1a\u0301"));
  EXPECT_TRUE(fixed_regex(R"(^[^\w\s]$)").find("-"));
  EXPECT_FALSE(fixed_regex(R"(^[^\w\s]$)").find("\u203f"));
  // No bracket can hold the negated word class.
  EXPECT_FALSE(Regex::compile(R"([\W])"));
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
    const auto regex = Regex::compile('^' + escape_pattern_text(id) + '$');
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

TEST(Regex, GroupsPastTheFourthAndUnsetOnes) {
  const auto match = fixed_regex("(a)(x)?(b)(c)(y)?(d)(e)").find("-abcde");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->start(), 1u);
  EXPECT_EQ(match->end(), 6u);
  const std::vector<std::optional<std::string_view>> groups = {
      "abcde", "a", std::nullopt, "b", "c", std::nullopt, "d", "e"};
  for (std::size_t group = 0; group < groups.size(); ++group) {
    EXPECT_EQ(match->group(group), groups[group]) << group;
  }
  EXPECT_FALSE(match->group(groups.size()));
}

TEST(Regex, FixedPatternsServeSeveralThreadsAtOnce) {
  // One compiled pattern for the program, a match block per thread.
  std::vector<int> found(8, 0);
  {
    std::vector<std::jthread> threads;
    for (std::size_t thread = 0; thread < found.size(); ++thread) {
      threads.emplace_back([&found, thread] {
        const std::string subject = "id " + std::to_string(thread) + " x";
        for (int round = 0; round < 2000; ++round) {
          const auto match = fixed_regex(R"(id (\d+) x)").find(subject);
          found[thread] += match && match->text(1) == std::to_string(thread);
        }
      });
    }
  }
  EXPECT_EQ(found, std::vector<int>(8, 2000));
}

TEST(Regex, ASearchWithTheSamePatternInsideAVisitLeavesTheOuterOneAlone) {
  // Fixed patterns of one thread share their match block: a search copies its result out.
  std::vector<std::string> seen;
  fixed_regex(R"(\d+)").for_each_match("1 22 333", [&](const Regex::Match& outer) {
    const auto inner = fixed_regex(R"(\d+)").find("x9999x");
    seen.push_back(std::string(outer.text(0)) + "/" + std::string(inner->text(0)));
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1/9999", "22/9999", "333/9999"}));
}

}  // namespace

}  // namespace qh
