/*
 * Tests detect_trucks, which reads truck ids from "trucks" lines of a raw save text and keeps the
 * ids with a vehicle unit. The truck named by player_vehicles is marked assigned and sorted first,
 * and there is one heading plus one log line for each truck. Separate tests cover
 * read_license_plate and truck_brand_model against a UnitIndex of accessory units.
 */
#include "detector/truck_detection.hpp"

#include <gtest/gtest.h>

namespace qh {

namespace {

using Ids = std::vector<std::string>;

Ids ids_of(const TruckListResponse& response) {
  Ids ids;
  for (const auto& truck : response.trucks) ids.push_back(truck.id);
  return ids;
}

// Gives each id a vehicle unit with plate "P<id>", so a log line shows which truck it describes.
std::string vehicles(const Ids& ids) {
  std::string text;
  for (const auto& id : ids) text += "vehicle : " + id + " {\n license_plate: \"P" + id + "\"\n}\n";
  return text;
}

TEST(TruckDetection, IdListFollowsCountAndDuplicates) {
  struct Case {
    std::string name;
    std::string list;
    Ids expected;
  };
  const Ids all = {"a", "b", "c", "d"};
  // Unlike the trailer scan, the id search continues into later units until the count is reached.
  // The count line must start with white space: U+3000 and U+0085 count as white space, and U+180E
  // does not. Without a readable count, or with a count past 64 bits that reads as 0, only the
  // first usable id is taken.
  const std::vector<Case> cases = {
      {"count limits",
       " trucks: 2\n trucks[0]: a\n trucks[1]: b\n trucks[2]: c\n trucks[3]: d\n",
       {"a", "b"}},
      {"null and repeats skipped",
       " trucks: 2\n trucks[0]: null\n trucks[1]: a\n trucks[2]: a\n trucks[3]: b\n trucks[4]: c\n",
       {"a", "b"}},
      {"repeats keep the first place of their id",
       " trucks: 3\n trucks[0]: c\n trucks[1]: a\n trucks[2]: c\n trucks[3]: a\n trucks[4]: b\n "
       "trucks[5]: d\n",
       {"c", "a", "b"}},
      {"count after Unicode white space",
       "\u3000trucks:\u00852\n trucks[0]: a\n trucks[1]: b\n trucks[2]: c\n",
       {"a", "b"}},
      {"U+180E is no white space before the count",
       " trucks:\u180e2\n trucks[0]: a\n trucks[1]: b\n",
       {"a"}},
      {"no count takes the first usable id",
       " trucks[0]: null\n trucks[1]: b\n trucks[2]: c\n",
       {"b"}},
      {"search runs past the unit of the count",
       "player : p {\n trucks: 3\n trucks[0]: a\n}\nother : o {\n trucks[0]: c\n trucks[1]: d\n}\n",
       {"a", "c", "d"}},
      {"count not at a line start with white space is no count",
       "trucks: 3\n trucks[0]: a\n trucks[1]: b\n",
       {"a"}},
      {"count too large for 64 bits reads as 0",
       " trucks: 99999999999999999999\n trucks[0]: a\n trucks[1]: b\n",
       {"a"}},
      {"ids without unit dropped",
       " trucks: 3\n trucks[0]: x\n trucks[1]: a\n trucks[2]: y\n",
       {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto response = detect_trucks(c.list + vehicles(all));
    EXPECT_EQ(ids_of(response), c.expected);
    // Every case expects the heading plus one line for each truck found.
    EXPECT_EQ(response.logs.size(), 1 + c.expected.size());
  }
}

// job.t is named only by player_vehicles, yet it is added with an INFO line, sorted first and
// marked assigned. Its detail line still comes last. Without player_vehicles, list order b, a is
// kept.
TEST(TruckDetection, DrivenTruckIsAddedAndSortedFirst) {
  const std::string text =
      "player : p {\n trucks: 2\n trucks[0]: a\n trucks[1]: b\n}\n"
      "player_vehicles : pv {\n vehicle: job.t\n}\n" +
      vehicles({"a", "b", "job.t"});
  const auto response = detect_trucks(text);
  EXPECT_EQ(ids_of(response), (Ids{"job.t", "a", "b"}));
  EXPECT_TRUE(response.trucks[0].is_assigned);
  EXPECT_FALSE(response.trucks[1].is_assigned);
  EXPECT_EQ(
      response.logs,
      (Ids{"Iniciando detección v1.60+...", "[INFO] Job truck detected (job.t). Adding to list.",
           "  -> Detectado: UNKNOWN CUSTOM [Pa]", "  -> Detectado: UNKNOWN CUSTOM [Pb]",
           "  -> Detectado: UNKNOWN CUSTOM [Pjob.t] (Conduciendo)"}));
  const auto without_driver =
      detect_trucks(" trucks: 2\n trucks[0]: b\n trucks[1]: a\n" + vehicles({"a", "b"}));
  EXPECT_EQ(ids_of(without_driver), (Ids{"b", "a"}));
}

TEST(TruckDetection, LicensePlate) {
  struct Case {
    std::string block;
    std::string plate;
  };
  // Tags are removed, text after "|" is dropped and the ends are trimmed; inner spaces such as in
  // "ÑA 12 x" stay. An empty or absent plate gives "---".
  const std::vector<Case> cases = {
      {"vehicle : v {\n}", "---"},
      {"license_plate: \"<img src=/x> <b> </b>\"", "---"},
      {"license_plate: \"AB 123|germany\"", "AB 123"},
      {"license_plate: \" <i>ÑA</i> 12 <b>x</b> \"", "ÑA 12 x"},
      {"license_plate: \"<b> X </b>|y\"", "X"},
      {"license_plate: \"\"", "---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_EQ(read_license_plate(c.block), c.plate);
  }
}

TEST(TruckDetection, BrandAndModelFromTheFirstTruckDataPath) {
  // The accessories cover each path shape: a truck_dealer path, a path ending right after
  // "truck/", a vehicle_addon_accessory unit, a dotless folder, a unit without data_path, and a
  // path that carries the marker after other segments.
  const std::string accessories =
      "vehicle_accessory : acc.none {\n data_path: \"/def/vehicle/truck_dealer/x.y/a.sii\"\n}\n"
      "vehicle_accessory : acc.short {\n data_path: \"/def/vehicle/truck/\"\n}\n"
      "vehicle_addon_accessory : acc.three {\n data_path: "
      "\"/def/vehicle/truck/straße.s.x/c.sii\"\n}\n"
      "vehicle_accessory : acc.plain {\n data_path: \"/def/vehicle/truck/volvo/c.sii\"\n}\n"
      "vehicle_accessory : acc.nopath {\n other: 1\n}\n"
      "vehicle_accessory : acc.deep {\n data_path: \"x/y/def/vehicle/truck/a.b/c\"\n}\n";
  struct Case {
    std::string list;
    BrandModel expected;
  };
  // acc.none is passed over. "straße.s.x" upper-cases ß to SS and keeps everything after the first
  // dot as the model. acc.short yields the empty pair even when acc.plain follows. Missing, null
  // and pathless accessories give UNKNOWN CUSTOM. acc.deep gives TRUCK for both.
  const std::vector<Case> cases = {
      {" accessories[0]: acc.none\n accessories[1]: acc.three\n accessories[2]: acc.plain\n",
       {"STRASSE", "S.X"}},
      {" accessories[0]: acc.plain\n", {"VOLVO", "VOLVO"}},
      {" accessories[0]: acc.short\n accessories[1]: acc.plain\n", {"", ""}},
      {" accessories[0]: missing\n accessories[1]: null\n accessories[2]: acc.nopath\n",
       {"UNKNOWN", "CUSTOM"}},
      {" accessories[0]: acc.deep\n", {"TRUCK", "TRUCK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(truck_brand_model(UnitIndex(accessories), "vehicle : v {\n" + c.list + "}"),
              c.expected);
  }
}

}  // namespace

}  // namespace qh
