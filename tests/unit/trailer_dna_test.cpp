/*
 * Tests capture_trailer_dna, which takes a save text and a trailer id and builds a VehiclePreview.
 * The preview holds a brand and model from the accessories, the trailer_def block the trailer
 * names, and a chain of slave_trailer records, each with its own accessories and definition block.
 * One heading is logged, plus one line for each chained segment. find_trailer_def_block is also
 * checked on its own against a UnitIndex.
 */
#include <gtest/gtest.h>

#include "dna/accessory_capture.hpp"
#include "dna/dna_capture.hpp"

namespace qh {

namespace {

using Texts = std::vector<std::string>;

std::string trailer(const std::string& id, const std::string& body) {
  return "trailer : " + id + " {\n" + body + "}\n";
}

// def.1 is tab-indented. acc.1's trailer_owned folder is dotted. acc.2's path "x/y" carries no
// brand.
const std::string shared_units =
    "trailer_def : def.1 {\n\taxles: 3\n\tbody_type: dry\n}\n"
    "vehicle_accessory : acc.1 {\n data_path: "
    "\"/def/vehicle/trailer_owned/krone.cool.liner/a\"\n}\n"
    "vehicle_accessory : acc.2 {\n data_path: \"/def/vehicle/trailer_owned/x/y\"\n}\n";

// The expected block is the unit from its header to its closing brace, without the trailing
// newline.
const std::string def_block = "trailer_def : def.1 {\n\taxles: 3\n\tbody_type: dry\n}";

// Drops the capture heading, leaving one line for each slave segment.
Texts segment_logs(const VehiclePreview& preview) {
  return Texts(preview.logs.begin() + 1, preview.logs.end());
}

// "gone" has no unit, yet the heading still counts 2 accessories. Brand and model stay lower-case
// here, and "trailer_definition:def.1" is read even without a blank. The lookup of "def" returns
// nothing, so a prefix of "def.1" does not match.
TEST(TrailerDna, MainTrailerDefinitionAndBrand) {
  const std::string text =
      trailer("t.main",
              " trailer_definition:def.1\n accessories[0]: gone\n accessories[1]: acc.1\n") +
      shared_units;
  const auto preview = capture_trailer_dna(text, "t.main");
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->brand, "krone");
  EXPECT_EQ(preview->model, "cool");
  EXPECT_EQ(preview->trailer_definition_block, def_block);
  EXPECT_EQ(preview->logs, Texts{"[Trailer] Capturing DNA from 2 accessories..."});
  EXPECT_TRUE(preview->slave_trailers.empty());
  const UnitIndex save(text);
  EXPECT_EQ(find_trailer_def_block(save, "null"), "");
  EXPECT_EQ(find_trailer_def_block(save, ""), "");
  EXPECT_EQ(find_trailer_def_block(save, "def.1"), def_block);
  EXPECT_EQ(find_trailer_def_block(save, "def"), "");
}

TEST(TrailerDna, DefinitionMissesAndFallbackBrand) {
  // Missing, "null", "NULL" and an undefined def.9 all give an empty block. acc.3's path is not
  // under trailer_owned, so brand and model fall back to lower-case unknown/trailer.
  for (const std::string line : {"", " trailer_definition: null\n", " trailer_definition: def.9\n",
                                 " trailer_definition: NULL\n"}) {
    SCOPED_TRACE(line);
    const auto preview =
        capture_trailer_dna(trailer("t", line + " accessories[0]: acc.3\n") + shared_units +
                                "vehicle_accessory : acc.3 {\n data_path: \"/def/vehicle/x\"\n}\n",
                            "t");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->trailer_definition_block, "");
    EXPECT_EQ(preview->brand, "unknown");
    EXPECT_EQ(preview->model, "trailer");
  }
}

// The main trailer's link is written "slave_trailer:" without a blank. Segments are numbered from
// 2 in the logs, since the main trailer is segment 1.
TEST(TrailerDna, RoadTrainChains) {
  struct Case {
    std::string name;
    std::string first_link;
    std::string units;
    std::size_t records;
  };
  // s.1 to s.10 each link to the next. Capture stops at eight records, before s.10's link to the
  // missing s.11 is followed.
  std::string ten;
  for (int i = 1; i <= 10; ++i) {
    ten += trailer("s." + std::to_string(i), " slave_trailer: s." + std::to_string(i + 1) + "\n");
  }
  const std::vector<Case> cases = {
      {"null link", "null", trailer("s.1", ""), 0},
      {"three", "s.1",
       trailer("s.1", " slave_trailer: s.2\n") + trailer("s.2", " slave_trailer: s.3\n") +
           trailer("s.3", " slave_trailer: null\n"),
       3},
      {"ten limited to eight", "s.1", ten, 8},
      {"broken third link", "s.1",
       trailer("s.1", " slave_trailer: s.2\n") + trailer("s.2", " slave_trailer: s.gone\n"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto preview = capture_trailer_dna(
        trailer("t", " accessories[0]: acc.2\n slave_trailer:" + c.first_link + "\n") + c.units +
            shared_units,
        "t");
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->slave_trailers.size(), c.records);
    for (std::size_t i = 0; i < c.records; ++i) {
      EXPECT_EQ(preview->logs[i + 1], "[Trailer] Detected slave_trailer (road-train segment " +
                                          std::to_string(i + 2) + ") with 0 accessories");
    }
    EXPECT_EQ(preview->logs.size(), 1 + c.records);
  }
}

// t.a and t.b link to each other. The chain is not cut at the repeat; it runs to the eight-record
// limit, alternating t.b (even records: two accessories, no definition) and t.a (odd records: one
// accessory, def_block).
TEST(TrailerDna, LoopsRepeatAndSlavesKeepTheirParts) {
  const std::string text =
      trailer("t.a", " accessories[0]: acc.1\n slave_trailer: t.b\n trailer_definition: def.1\n") +
      trailer("t.b", " accessories[0]: acc.2\n accessories[1]: acc.1\n slave_trailer: t.a\n") +
      shared_units;
  const auto preview = capture_trailer_dna(text, "t.a");
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->slave_trailers.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const bool is_b = i % 2 == 0;
    EXPECT_EQ(preview->slave_trailers[i].accessories.size(), is_b ? 2u : 1u);
    EXPECT_EQ(preview->slave_trailers[i].trailer_definition_block, is_b ? "" : def_block);
  }
  EXPECT_EQ(segment_logs(*preview)[0],
            "[Trailer] Detected slave_trailer (road-train segment 2) with 2 accessories");
  EXPECT_EQ(segment_logs(*preview)[7],
            "[Trailer] Detected slave_trailer (road-train segment 9) with 1 accessories");
}

// No preview results when the main trailer's only accessory has no unit, even with a usable slave,
// or when the id has no unit. The same slave taken as main does give one.
TEST(TrailerDna, NothingWithoutMainAccessories) {
  const std::string text = trailer("t", " accessories[0]: gone\n slave_trailer: s\n") +
                           trailer("s", " accessories[0]: acc.1\n") + shared_units;
  EXPECT_FALSE(capture_trailer_dna(text, "t"));
  EXPECT_FALSE(capture_trailer_dna(text, "missing"));
  EXPECT_TRUE(capture_trailer_dna(text, "s"));
}

}  // namespace

}  // namespace qh
