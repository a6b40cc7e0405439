#include "utils/unit_block.hpp"

#include <gtest/gtest.h>

#include <random>

#include "detector/fleet_scan.hpp"
#include "dna/dna_capture.hpp"

namespace qh {

namespace {

// The block read the long way: one walk from `start`, the depth counted at every brace.
std::optional<std::string_view> walked_block(std::string_view text, std::size_t start) {
  long depth = 0;
  bool opened = false;
  for (std::size_t offset = start; offset < text.size(); ++offset) {
    if (text[offset] == '{') {
      ++depth;
      opened = true;
    } else if (text[offset] == '}') {
      --depth;
    } else {
      continue;
    }
    if (opened && depth == 0) return text.substr(start, offset + 1 - start);
  }
  return std::nullopt;
}

TEST(UnitBlocks, BracesBeforeTheFirstOpeningOne) {
  struct Case {
    std::string text;
    std::optional<std::string> block;
  };
  const std::vector<Case> cases = {
      {"v : a {\n}\n", "v : a {\n}"},
      {"v : a { { } }x }", "v : a { { } }"},
      // One "}" first: the "{" itself brings the depth back to zero.
      {"v : a} {\n}", "v : a} {"},
      // Two: the block needs one more "{" than "}" after the first one.
      {"v : a}} { } { {\n}", "v : a}} { } { {"},
      {"v : a}}} { { } {\n}{{}", "v : a}}} { { } {\n}{{"},
      {"v : a}} {\n}\n", std::nullopt},
      {"v : a {\n { }\n", std::nullopt},
      {"v : a }\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UnitBlocks(c.text).block_at(0), c.block);
    EXPECT_EQ(walked_block(c.text, 0), c.block);
  }
}

TEST(UnitBlocks, ManyExtractionsFromOneTextAgreeWithTheLongWalk) {
  // Random brace texts, every offset extracted in a random order from one set of blocks, so
  // that later extractions lean on the steps earlier ones recorded.
  std::mt19937 random(7);
  const std::string alphabet = "{{}}}ab\n";
  int closed = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, 60)(random), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::vector<std::size_t> starts(text.size() + 1);
    for (std::size_t i = 0; i < starts.size(); ++i) starts[i] = i;
    std::shuffle(starts.begin(), starts.end(), random);
    const UnitBlocks blocks(text);
    for (const std::size_t start : starts) {
      SCOPED_TRACE(testing::Message() << "text \"" << text << "\" start " << start);
      const auto expected = walked_block(text, start);
      ASSERT_EQ(blocks.block_at(start), expected);
      closed += expected.has_value();
    }
  }
  EXPECT_GT(closed, 1000);
}

TEST(UnitBlocks, BracesAtTheEdgesOfSixteenByteBlocks) {
  // Braces are looked for sixteen bytes at a time, the text's tail byte by byte.
  const std::vector<std::size_t> edges = {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64};
  for (const std::size_t size : {1, 2, 15, 16, 17, 31, 32, 33, 48, 49, 64, 65}) {
    for (const std::size_t open : edges) {
      if (open >= size) continue;
      std::string unclosed(size, 'a');
      unclosed[open] = '{';
      SCOPED_TRACE(testing::Message() << "size " << size << " open " << open);
      const UnitBlocks never_closed(unclosed);
      EXPECT_EQ(never_closed.block_at(0), std::nullopt);
      EXPECT_EQ(never_closed.visited_characters(), size);
      for (std::size_t close = open + 1; close < size; ++close) {
        std::string text = unclosed;
        text[close] = '}';
        const UnitBlocks blocks(text);
        EXPECT_EQ(blocks.block_at(0), std::string_view(text).substr(0, close + 1)) << close;
        EXPECT_EQ(blocks.visited_characters(), close + 1) << close;
      }
    }
  }
}

// A save whose player lists `count` trucks and trailers, each unit (and each accessory) left
// without its closing brace, the trailers chained into one road train.
std::string unclosed_save(std::size_t count) {
  std::string text =
      "SiiNunit\n{\nplayer : _nameless.p {\n trailers: " + std::to_string(count) + "\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += " trailers[" + std::to_string(i) + "]: t." + std::to_string(i) + "\n";
  }
  text += " trucks: " + std::to_string(count) + "\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += " trucks[" + std::to_string(i) + "]: v." + std::to_string(i) + "\n";
  }
  text += "}\n";
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "vehicle : v." + n + " {\n license_plate: \"A " + n + "\"\n accessories: 1\n" +
            " accessories[0]: a." + n + "\n\nvehicle_accessory : a." + n +
            " {\n data_path: \"/def/vehicle/truck/x.y/z.sii\"\n\n";
    text += "trailer : t." + n + " {\n trailer_definition: d." + n + "\n accessories: 0\n" +
            " slave_trailer: t." + std::to_string(i + 1) + "\n\ntrailer_def : d." + n +
            " {\n axles: 3\n\n";
  }
  return text + "}\n";
}

TEST(UnitBlocks, UnclosedUnitsCostOneWalkOverTheText) {
  for (const std::size_t count : {50, 2000}) {
    SCOPED_TRACE(count);
    const std::string text = unclosed_save(count);
    const UnitIndex index(text);
    const FleetResponse fleet = scan_fleet(index);
    EXPECT_TRUE(fleet.trucks.empty());
    EXPECT_TRUE(fleet.trailers.empty());
    EXPECT_FALSE(capture_truck_dna(index, "v.0", 2));
    EXPECT_FALSE(capture_trailer_dna(index, "t.0"));
    // Every unit is looked up, and each stretch of the text is walked about once: a walk to
    // the end per unit would visit count / 2 times the text.
    EXPECT_LE(index.blocks().visited_characters(), 2 * text.size());
    EXPECT_GT(index.blocks().visited_characters(), text.size() / 2);
  }
}

}  // namespace

}  // namespace qh
