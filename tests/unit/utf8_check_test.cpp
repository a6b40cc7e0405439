#include <gtest/gtest.h>

#include <string>

#include "utils/unicode.hpp"
#include "utils/utf8_check.hpp"

namespace qh {

namespace {

// A large text is checked in parts cut near equal fractions of it (eighths, quarters or
// halves, by the cores at hand), so the quarter marks are near cuts: sequences placed across
// them, bad ones near them and at both ends must give what one check of the whole text gives.
TEST(DecodedTextCheck, LargeTextInPartsAnswersAsTheWholeText) {
  constexpr std::size_t size = std::size_t{32} << 20;
  const std::size_t quarter = size / 4;
  const struct {
    const char* name;
    std::size_t at;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"ASCII only", 0, "", true},
      {"two-byte sequence across a cut", quarter - 1, "\xc5\x82", true},
      {"three-byte sequence across a cut", 2 * quarter - 2, "\xe2\x82\xac", true},
      {"four-byte sequence across a cut", 3 * quarter - 1, "\xf0\x9f\x98\x80", true},
      {"sequence cut short before a cut", quarter - 1, "\xe2\x82", false},
      {"continuation bytes running over a cut", quarter - 2, "\x82\x82\x82\x82\x82", false},
      {"surrogate across a cut", 2 * quarter - 1, "\xed\xa0\x80", false},
      {"invalid byte right after a cut", 3 * quarter, "\xff", false},
      {"invalid byte at the start", 0, "\xc0", false},
      {"sequence cut short at the end", size - 1, "\xc5", false},
      {"four-byte sequence ending the text", size - 4, "\xf0\x9f\x98\x80", true},
  };
  for (const auto& c : cases) {
    std::string text(size, 'a');
    text.replace(c.at, c.bytes.size(), c.bytes);
    ASSERT_EQ(is_valid_utf8(text), c.valid) << c.name;
    EXPECT_EQ(is_valid_utf8_text(text), c.valid) << c.name;
  }
}

}  // namespace

}  // namespace qh
