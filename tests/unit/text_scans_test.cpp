#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "utils/decimal.hpp"
#include "utils/json_text.hpp"
#include "utils/line_scan.hpp"
#include "utils/ordered_id_set.hpp"
#include "utils/unit_block.hpp"

namespace qh {

namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for_each_trimmed_line(text, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  return lines;
}

TEST(LineScan, SplitsAtLineFeedsAndTrims) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(lines_of(""), Lines{});
  EXPECT_EQ(lines_of("a"), Lines{"a"});
  EXPECT_EQ(lines_of(" a \r\n\tb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(lines_of("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(lines_of("a\rb"), Lines{"a\rb"});
}

TEST(LineScan, AttributeValueIsBetweenTheFirstTwoColons) {
  struct Case {
    std::string line;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"vehicle: _nameless.1", "_nameless.1"},
      {"vehicle: a:b", "a"},
      {"vehicle:   ", std::nullopt},
      {"vehicle: null", std::nullopt},
      {"vehicle: nullx", "nullx"},
      {"novalue", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(attribute_value(c.line), c.value);
  }
}

TEST(Decimal, ReadsAsciiDigitsOrGivesZero) {
  EXPECT_EQ(read_u64_or_zero("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(read_u64_or_zero("18446744073709551616"), 0u);
  EXPECT_EQ(read_u64_or_zero("\u0661\u0662"), 0u);
  EXPECT_EQ(read_u64_or_zero(""), 0u);
  EXPECT_EQ(read_u64_or_zero("007"), 7u);
  EXPECT_EQ(read_u32_or_zero("4294967295"), 4294967295u);
  EXPECT_EQ(read_u32_or_zero("4294967296"), 0u);
  EXPECT_EQ(read_u32_or_zero("-1"), 0u);
}

// Written as nlohmann's dump writes the same UTF-8 text, wherever the bytes to escape stand.
TEST(JsonText, StringsAreEscapedAsJsonLibrariesEscapeThem) {
  std::string every_control_byte;
  for (char c = 0; c < 0x20; ++c) every_control_byte.push_back(c);
  const std::vector<std::string> texts = {
      "",
      "plain",
      "\"",
      "\\",
      "\"quoted\"",
      "a\\b",
      "end\n",
      "\tstart",
      "\r\n\r\n",
      "ÑA 12 € \x7f",
      "x\x01y\x1fz",
      every_control_byte,
      "<b>\"DAF\"</b>\\" + every_control_byte,
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    std::string out = "[";
    append_json_string(out, text);
    EXPECT_EQ(out, '[' + nlohmann::json(text).dump());
  }
  // Texts are looked at sixteen bytes at a time: one odd byte on either side of each edge,
  // next to the bytes just inside and outside the escaped range.
  for (std::size_t length = 1; length <= 49; ++length) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{14}, std::size_t{15}, std::size_t{16},
                                 std::size_t{17}, std::size_t{31}, std::size_t{32}, length - 1}) {
      if (at >= length) continue;
      for (const char odd : {'"', '\\', '\0', '\x1f', ' ', '\x7f', '!', '['}) {
        std::string text(length, 'a');
        text[at] = odd;
        SCOPED_TRACE(testing::Message()
                     << "length " << length << " at " << at << " byte " << static_cast<int>(odd));
        std::string out;
        append_json_string(out, text);
        EXPECT_EQ(out, nlohmann::json(text).dump());
      }
    }
  }
}

TEST(OrderedIdSet, KeepsTheFirstOrderOfEachIdThroughGrowth) {
  OrderedIdSet set;
  std::vector<std::string> expected;
  // Short ids stay inside their strings, long ones do not; enough of them to grow the table
  // several times, each added again later.
  for (int i = 0; i < 1000; ++i) {
    const std::string id = i % 2 == 0 ? std::to_string(i) : "_nameless.long." + std::to_string(i);
    EXPECT_TRUE(set.add(id));
    expected.push_back(id);
    EXPECT_FALSE(set.add(expected[static_cast<std::size_t>(i) / 2]));
  }
  EXPECT_TRUE(set.add(""));
  EXPECT_FALSE(set.add(""));
  expected.push_back("");
  EXPECT_EQ(set.size(), expected.size());
  EXPECT_EQ(set.take(), expected);
  EXPECT_EQ(set.size(), 0u);
  // Taken, the set starts over.
  EXPECT_TRUE(set.add("0"));
  EXPECT_EQ(set.take(), std::vector<std::string>{"0"});
}

TEST(UnitBlock, CutsThroughTheClosingBrace) {
  const std::string text = "x\nvehicle : v.1 {\n plate: \"Ñandú {a}\"\n inner: {\n }\n}\nafter }";
  const auto block = extract_unit_block(text, 2);
  ASSERT_TRUE(block);
  EXPECT_EQ(*block, "vehicle : v.1 {\n plate: \"Ñandú {a}\"\n inner: {\n }\n}");
  EXPECT_FALSE(extract_unit_block(text, text.size()));
  EXPECT_FALSE(extract_unit_block("vehicle : v {\n a: 1\n", 0));
  // A "}" before any "{" takes the depth below zero; the block ends when it is back at zero.
  EXPECT_EQ(extract_unit_block("} a {\n}", 0), "} a {");
  EXPECT_FALSE(extract_unit_block("}} a {\n", 0));
}

}  // namespace

}  // namespace qh
