#include "utils/unicode.hpp"

#include <gtest/gtest.h>

namespace qh {

namespace {

TEST(Unicode, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"  a b \r", "a b"},
      {"\t\u00a0\u2003x\u3000\u0085", "x"},
      {"\r\n", ""},
      {"", ""},
      {"\u200bx", "\u200bx"},  // zero-width space is not white space
      {" \xff ", "\xff"},      // a stray byte is text
      {"ñ", "ñ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
  }
}

TEST(Unicode, FullCaseMapping) {
  EXPECT_EQ(upper_case("straße scania.r"), "STRASSE SCANIA.R");
  EXPECT_EQ(upper_case("ﬁat"), "FIAT");
  EXPECT_EQ(lower_case("ÅKER İ"), "åker i̇");
  EXPECT_EQ(lower_case("UNKNOWN"), "unknown");
}

}  // namespace

}  // namespace qh
