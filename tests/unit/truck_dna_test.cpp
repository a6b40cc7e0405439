/*
 * Tests capture_truck_dna, which reads the accessory list of one vehicle unit and builds a
 * VehiclePreview of its accessories, brand and model. An engine-version argument selects the rule
 * set. Only version 2 logs the V2 lines and keeps the raw attributes of paint accessories; every
 * other version tried falls back to V1.
 */
#include <gtest/gtest.h>

#include "dna/accessory_capture.hpp"
#include "dna/dna_capture.hpp"

namespace qh {

namespace {

using Texts = std::vector<std::string>;

// Writes truck.1 with an "accessories:" count equal to the number of ids, followed by one indexed
// line for each id.
std::string vehicle_with(const Texts& ids) {
  std::string text = "vehicle : truck.1 {\n accessories: " + std::to_string(ids.size()) + "\n";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    text += " accessories[" + std::to_string(i) + "]: " + ids[i] + "\n";
  }
  return text + "}\n";
}

// The paths exercise the brand rule: a dotted folder in mixed case, a path ending after "truck/",
// a dotless folder and a non-truck path. a.paint carries a mask attribute.
const std::string accessory_units =
    "vehicle_accessory : a.chassis {\n data_path: "
    "\"/def/vehicle/truck/Scania.R.2016/chassis/4x2.sii\"\n}\n"
    "vehicle_accessory : a.other {\n data_path: \"/def/vehicle/truck/volvo.fh/cab.sii\"\n}\n"
    "vehicle_accessory : a.short {\n data_path: \"/def/vehicle/truck/\"\n}\n"
    "vehicle_accessory : a.plain {\n data_path: \"/def/vehicle/truck/Daf/x\"\n}\n"
    "vehicle_accessory : a.none {\n data_path: \"/def/vehicle/addon/x.sii\"\n}\n"
    "vehicle_paint_job_accessory : a.paint {\n data_path: \"/def/paint\"\n mask: _nameless.1\n}\n";

TEST(TruckDna, LogsAndRuleSetFollowTheEngineVersion) {
  const std::string text = vehicle_with({"a.paint", "a.chassis"}) + accessory_units;
  const auto v2 = capture_truck_dna(text, "truck.1", 2);
  ASSERT_TRUE(v2);
  EXPECT_EQ(v2->logs, (Texts{"[V2] Garnet Engine - Capturing DNA from 2 accessories...",
                             "[V2] Deft Paint Copy enabled (detecting custom color pointers)"}));
  EXPECT_EQ(v2->accessories[0].raw_attributes, Texts{"mask: _nameless.1"});
  // Versions 0, 1, 3 and 255 all take the V1 path: a V1 heading and no raw attributes.
  for (const std::uint8_t version : {0, 1, 3, 255}) {
    SCOPED_TRACE(version);
    const auto v1 = capture_truck_dna(text, "truck.1", version);
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->logs, Texts{"[V1] Capturing DNA from 2 accessories..."});
    EXPECT_TRUE(v1->accessories[0].raw_attributes.empty());
  }
}

TEST(TruckDna, CountsIdsAndSkipsMissingAccessories) {
  Texts ids;
  for (int i = 0; i < 11; ++i) ids.push_back(i % 2 ? "a.none" : "a.paint");
  // Fourteen ids in total, with two unit-less ids and "null" at index 3. The heading counts all
  // 14; only the 11 with units are captured.
  ids.insert(ids.begin() + 3, {"gone.1", "gone.2", "null"});
  const auto preview = capture_truck_dna(vehicle_with(ids) + accessory_units, "truck.1", 2);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->logs[0], "[V2] Garnet Engine - Capturing DNA from 14 accessories...");
  EXPECT_EQ(preview->accessories.size(), 11u);
  EXPECT_TRUE(preview->trailer_definition_block.empty());
  EXPECT_TRUE(preview->slave_trailers.empty());
}

TEST(TruckDna, BrandRule) {
  struct Case {
    Texts ids;
    std::string brand;
    std::string model;
  };
  // Unlike the fleet rule, case is kept and the model is everything after the first dot. a.short
  // followed by a.other gives volvo/fh, so this capture passes over the short path when another
  // accessory follows.
  const std::vector<Case> cases = {
      {{"a.none", "a.chassis", "a.other"}, "Scania", "R.2016"},
      {{"a.plain"}, "Daf", "Daf"},
      {{"a.short", "a.other"}, "volvo", "fh"},
      {{"a.none", "a.paint"}, "unknown", "custom"},
      // The capture's own rule needs a brand; the fleet rule then gives the empty pair.
      {{"a.short"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.brand);
    const auto preview = capture_truck_dna(vehicle_with(c.ids) + accessory_units, "truck.1", 2);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->brand, c.brand);
    EXPECT_EQ(preview->model, c.model);
  }
}

TEST(TruckDna, NothingWithoutVehicleOrAccessories) {
  // No preview results when the only accessory is missing, when the list is empty, when a blank
  // precedes the vehicle header, when the id "truck." is only a prefix of truck.1, or when the
  // unit has no closing brace.
  EXPECT_FALSE(capture_truck_dna(vehicle_with({"gone"}) + accessory_units, "truck.1", 2));
  EXPECT_FALSE(capture_truck_dna(vehicle_with({}) + accessory_units, "truck.1", 2));
  EXPECT_FALSE(capture_truck_dna(' ' + vehicle_with({"a.plain"}) + accessory_units, "truck.1", 2));
  EXPECT_FALSE(capture_truck_dna(vehicle_with({"a.plain"}) + accessory_units, "truck.", 2));
  EXPECT_FALSE(capture_truck_dna("vehicle : truck.1 {\n accessories[0]: a.plain\n", "truck.1", 2));
}

}  // namespace

}  // namespace qh
