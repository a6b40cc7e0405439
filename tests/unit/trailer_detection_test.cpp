/*
 * Tests the trailer half of fleet detection. detect_trailers reads the trailer id list from the
 * player unit of a save text wrapped in a UnitIndex, keeps the ids that have a trailer unit, and
 * builds one FleetTrailer and one log line for each kept id. scan_fleet runs the truck scan and
 * then the trailer scan over the same text and joins their lists and logs. Most cases append the
 * shared trailer_units block after their own player text, so every case reads the same
 * definitions. The expectations fix id order, the assigned-first rule, the exact log texts and how
 * definition values are read.
 */
#include "detector/trailer_detection.hpp"

#include <gtest/gtest.h>

#include "detector/fleet_scan.hpp"

namespace qh {

namespace {

using Texts = std::vector<std::string>;

// Returns the ids in response order, so one EXPECT_EQ checks both membership and order.
Texts ids_of(const FleetResponse& response) {
  Texts ids;
  for (const auto& trailer : response.trailers) ids.push_back(trailer.id);
  return ids;
}

// t.a is the only fully described trailer: def.a, a plate and an accessory under trailer_owned.
// t.b points at def.big, whose axle value 4294967296 is one past the 32-bit range. t.c names a
// definition with no unit. t.d writes its definition key without a blank. t.e and t.x have empty
// bodies.
const std::string trailer_units =
    "trailer : t.a {\n trailer_definition: def.a\n license_plate: \"TA\"\n accessories[0]: "
    "acc.a\n}\n"
    "trailer : t.b {\n trailer_definition: def.big\n}\n"
    "trailer : t.c {\n trailer_definition: def.missing\n}\n"
    "trailer : t.d {\n trailer_definition:def.a\n}\n"
    "trailer : t.e {\n}\n"
    "trailer : t.x {\n}\n"
    "trailer_def : def.a {\n axles: 3\n body_type: curtain-side\n}\n"
    "trailer_def : def.big {\n axles: 4294967296\n body_type: reefer\n}\n"
    "vehicle_accessory : acc.a {\n data_path: \"/def/vehicle/trailer_owned/scs.box.x/a.sii\"\n}\n";

TEST(TrailerDetection, PlayerListCountAndHookedTrailers) {
  struct Case {
    std::string name;
    std::string player;
    Texts expected;
  };
  // "count limits": with count 3, only t.a, t.b and t.c are returned. With no count, or a count of
  // 0, one id is taken and "null" is skipped. t.none has no unit and is dropped. In the repeat
  // case, count 3 still yields three distinct ids (c, a, b), so repeats do not use up the count.
  const std::vector<Case> cases = {
      {"count limits",
       " trailers: 3\n trailers[0]: t.a\n trailers[1]: t.b\n trailers[2]: t.c\n "
       "trailers[3]: t.d\n trailers[4]: t.e\n",
       {"t.a", "t.b", "t.c"}},
      {"no count gives the first usable id",
       " trailers[0]: null\n trailers[1]: t.b\n trailers[2]: t.c\n",
       {"t.b"}},
      {"count 0 gives the first id",
       " trailers: 0\n trailers[0]: t.b\n trailers[1]: t.c\n",
       {"t.b"}},
      {"ids without unit dropped",
       " trailers: 2\n trailers[0]: t.none\n trailers[1]: t.e\n",
       {"t.e"}},
      {"repeats skipped, each id keeps its first place",
       " trailers: 3\n trailers[0]: t.c\n trailers[1]: t.a\n trailers[2]: t.c\n "
       "trailers[3]: t.a\n trailers[4]: t.b\n trailers[5]: t.d\n",
       {"t.c", "t.a", "t.b"}},
  };
  for (const auto& c : cases) {
    // All cases share one body, so the trace labels a failure with its case name.
    SCOPED_TRACE(c.name);
    // Lines outside the player unit are never read.
    const std::string text = "player : _nameless.1 {\n" + c.player +
                             "}\nother : o {\n trailers[9]: t.x\n}\n" + trailer_units;
    // Each case builds a fresh UnitIndex over the whole text, "other" unit included.
    const auto response = detect_trailers(UnitIndex(text));
    EXPECT_EQ(ids_of(response), c.expected);
  }
}

// Two player_vehicles units mark t.a and t.e as attached. Both come first, in the order of those
// units, ahead of the player list order b, c, d. t.e is not in the player list; it is still added,
// and an "[INFO] Job trailer detected" line logs it.
TEST(TrailerDetection, RecordsLogsAndAssignedFirst) {
  const std::string text =
      "player : _nameless.1 {\n trailers: 4\n trailers[0]: t.b\n trailers[1]: t.c\n trailers[2]: "
      "t.a\n trailers[3]: t.d\n}\n"
      "player_vehicles : pv {\n vehicle: truck\n trailer: t.a\n stored_trailer_attached: true\n}\n"
      "player_vehicles : pv2 {\n trailer: t.e\n stored_trailer_attached: true\n}\n" +
      trailer_units;
  const auto response = detect_trailers(UnitIndex(text));
  // detect_trailers fills no trucks, even though a player_vehicles unit names a vehicle.
  EXPECT_TRUE(response.trucks.empty());
  EXPECT_EQ(ids_of(response), (Texts{"t.a", "t.e", "t.b", "t.c", "t.d"}));
  // Brand and model come upper-cased from the accessory folder "scs.box.x". The plate is read from
  // license_plate. The body type is "curtain" because reading stops at the hyphen in
  // "curtain-side".
  EXPECT_EQ(response.trailers[0], (FleetTrailer{"t.a", "SCS", "BOX", "TA", true, 3, "curtain"}));
  // No accessories gives UNKNOWN TRAILER, and no plate gives "---". The out-of-range axle value
  // reads as 0, yet the body type still comes from def.big.
  EXPECT_EQ(response.trailers[2],
            (FleetTrailer{"t.b", "UNKNOWN", "TRAILER", "---", false, 0, "reefer"}));
  // def.missing has no unit, so both definition values take their defaults, 0 and "unknown".
  EXPECT_EQ(response.trailers[3],
            (FleetTrailer{"t.c", "UNKNOWN", "TRAILER", "---", false, 0, "unknown"}));
  // "trailer_definition:" without a blank is not read by the fleet scan.
  EXPECT_EQ(response.trailers[4].body_type, "unknown");
  // The logs follow player-list order with the job trailer t.e last, not the sorted response
  // order. Each attached trailer gets the "(Enganchado)" suffix.
  EXPECT_EQ(
      response.logs,
      (Texts{"Detectando trailers v1.60+...", "[INFO] Job trailer detected (t.e). Adding to list.",
             "  -> Trailer: UNKNOWN TRAILER [---] (0 axles, reefer)",
             "  -> Trailer: UNKNOWN TRAILER [---] (0 axles, unknown)",
             "  -> Trailer: SCS BOX [TA] (3 axles, curtain) (Enganchado)",
             "  -> Trailer: UNKNOWN TRAILER [---] (0 axles, unknown)",
             "  -> Trailer: UNKNOWN TRAILER [---] (0 axles, unknown) (Enganchado)"}));
}

// Each case puts a single definition behind one trailer t.u, so the one FleetTrailer shows only
// what that definition yields.
TEST(TrailerDetection, DefinitionValuesTakeUnicodeWordsAndWhiteSpace) {
  struct Case {
    std::string definition;
    std::uint32_t axles;
    std::string body_type;
  };
  const std::vector<Case> cases = {
      // A combining mark, a connector and a joiner belong to the word.
      {" axles:\u30003\n body_type: caja\u0301n\u203fx\u200dy-z\n", 3, "caja\u0301n\u203fx\u200dy"},
      // U+180E is no white space; "²" is no digit and no word character.
      {" axles:\u180e3\n body_type:\u180edryvan\n", 0, "unknown"},
      {" axles: \u00b23\n body_type: \u00b2x\n", 0, "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.definition);
    const std::string text =
        "player : _nameless.1 {\n trailers: 1\n trailers[0]: t.u\n}\n"
        "trailer : t.u {\n trailer_definition: def.u\n}\n"
        "trailer_def : def.u {\n" +
        c.definition + "}\n";
    const auto response = detect_trailers(UnitIndex(text));
    ASSERT_EQ(response.trailers.size(), 1u);
    EXPECT_EQ(response.trailers[0].axles, c.axles);
    EXPECT_EQ(response.trailers[0].body_type, c.body_type);
  }
}

// The blank before "player" keeps the line from counting as a unit header. With no player unit,
// even the attached t.a named by player_vehicles is not added, and only the heading is logged.
TEST(TrailerDetection, NoPlayerUnitNoTrailers) {
  const std::string text =
      " player : _nameless.1 {\n trailers[0]: t.a\n}\nplayer_vehicles : pv {\n trailer: t.a\n "
      "stored_trailer_attached: true\n}\n" +
      trailer_units;
  const auto response = detect_trailers(UnitIndex(text));
  EXPECT_TRUE(response.trailers.empty());
  EXPECT_EQ(response.logs, Texts{"Detectando trailers v1.60+..."});
}

// trailer_brand_model looks through the accessory lines it is given in order. a.1's path is under
// truck, not trailer_owned, so a.2 decides. "krone.cool.liner" yields model "COOL", only the
// second dotted part. A folder without dots (schmitz) gives the same text for brand and model.
// With no trailer_owned path, the result is UNKNOWN TRAILER.
TEST(TrailerDetection, BrandModelTakesOnlyTheSecondPart) {
  const std::string text =
      "vehicle_accessory : a.1 {\n data_path: \"/def/vehicle/truck/x.y/a.sii\"\n}\n"
      "vehicle_accessory : a.2 {\n data_path: "
      "\"/def/vehicle/trailer_owned/krone.cool.liner/a\"\n}\n"
      "vehicle_accessory : a.3 {\n data_path: \"/def/vehicle/trailer_owned/schmitz/a\"\n}\n";
  const UnitIndex save(text);
  EXPECT_EQ(trailer_brand_model(save, " accessories[0]: a.1\n accessories[1]: a.2\n"),
            (BrandModel{"KRONE", "COOL"}));
  EXPECT_EQ(trailer_brand_model(save, " accessories[0]: a.3\n"),
            (BrandModel{"SCHMITZ", "SCHMITZ"}));
  EXPECT_EQ(trailer_brand_model(save, " accessories[0]: a.1\n"),
            (BrandModel{"UNKNOWN", "TRAILER"}));
}

// Empty text still yields three headings, in this order: scan_fleet's own, the truck scan's and
// the trailer scan's. With one truck and one trailer, each detail line follows its own scan's
// heading.
TEST(FleetScan, JoinsBothScans) {
  const auto empty = scan_fleet("");
  EXPECT_TRUE(empty.trucks.empty());
  EXPECT_TRUE(empty.trailers.empty());
  EXPECT_EQ(empty.logs, (Texts{"Escaneando flota completa v1.60+...",
                               "Iniciando detección v1.60+...", "Detectando trailers v1.60+..."}));
  const auto fleet = scan_fleet(
      "player : _nameless.1 {\n trucks: 1\n trucks[0]: v.1\n trailers: 1\n trailers[0]: t.e\n}\n"
      "vehicle : v.1 {\n}\n" +
      trailer_units);
  ASSERT_EQ(fleet.trucks.size(), 1u);
  ASSERT_EQ(fleet.trailers.size(), 1u);
  EXPECT_EQ(fleet.logs,
            (Texts{"Escaneando flota completa v1.60+...", "Iniciando detección v1.60+...",
                   "  -> Detectado: UNKNOWN CUSTOM [---]", "Detectando trailers v1.60+...",
                   "  -> Trailer: UNKNOWN TRAILER [---] (0 axles, unknown)"}));
}

// A fleet long enough that several workers read its vehicles: every vehicle comes back once,
// in its list's order, with its own plate, brand and log, and the assigned ones first.
TEST(FleetScan, ALongFleetComesBackInItsListsOrder) {
  // The ids are listed in descending order (trucks[0] is v.599), so list order and numeric order
  // differ and a sort by id would fail the test.
  constexpr int count = 600;
  std::string player = "player : _nameless.1 {\n trucks: " + std::to_string(count) + "\n";
  std::string units;
  for (int i = count - 1; i >= 0; --i) {
    player += " trucks[" + std::to_string(count - 1 - i) + "]: v." + std::to_string(i) + "\n";
  }
  player += " trailers: " + std::to_string(count) + "\n";
  for (int i = count - 1; i >= 0; --i) {
    player += " trailers[" + std::to_string(count - 1 - i) + "]: t." + std::to_string(i) + "\n";
  }
  player +=
      "}\nplayer_vehicles : pv {\n vehicle: v.300\n trailer: t.7\n stored_trailer_attached: "
      "true\n}\n";
  Texts truck_ids;
  Texts trailer_ids;
  Texts truck_logs;
  Texts trailer_logs;
  for (int i = count - 1; i >= 0; --i) {
    // Every seventh vehicle has no unit and is left out.
    if (i % 7 == 3) continue;
    const std::string n = std::to_string(i);
    // Folder "b<i%5>.m<n>" is logged as "B<i%5> M<n>", so brand and model are upper-cased and
    // split at the dot.
    const std::string brand = 'b' + std::to_string(i % 5);
    units += "vehicle : v." + n + " {\n license_plate: \"V " + n + "\"\n accessories[0]: va." + n +
             "\n}\nvehicle_accessory : va." + n + " {\n data_path: \"/def/vehicle/truck/" + brand +
             ".m" + n + "/c.sii\"\n}\n";
    units += "trailer : t." + n + " {\n license_plate: \"T " + n + "\"\n trailer_definition: d." +
             n + "\n}\ntrailer_def : d." + n + " {\n axles: " + std::to_string(2 + i % 3) + "\n}\n";
    const bool driven = i == 300;
    const bool hooked = i == 7;
    // v.300 and t.7 are the ids named by player_vehicles. Neither has i % 7 == 3, so both have
    // units and take the "(Conduciendo)" and "(Enganchado)" suffixes.
    const std::string truck_log = "  -> Detectado: B" + std::to_string(i % 5) + " M" + n + " [V " +
                                  n + "]" + (driven ? " (Conduciendo)" : "");
    const std::string trailer_log = "  -> Trailer: UNKNOWN TRAILER [T " + n + "] (" +
                                    std::to_string(2 + i % 3) + " axles, unknown)" +
                                    (hooked ? " (Enganchado)" : "");
    // The assigned id goes to the front of the expected id lists, while the expected logs keep
    // plain list order.
    truck_ids.insert(driven ? truck_ids.begin() : truck_ids.end(), "v." + n);
    trailer_ids.insert(hooked ? trailer_ids.begin() : trailer_ids.end(), "t." + n);
    truck_logs.push_back(truck_log);
    trailer_logs.push_back(trailer_log);
  }
  const FleetResponse fleet = scan_fleet(player + units);
  Texts scanned_trucks;
  for (const auto& truck : fleet.trucks) scanned_trucks.push_back(truck.id);
  EXPECT_EQ(scanned_trucks, truck_ids);
  EXPECT_EQ(ids_of(fleet), trailer_ids);
  Texts logs = {"Escaneando flota completa v1.60+...", "Iniciando detección v1.60+..."};
  logs.insert(logs.end(), truck_logs.begin(), truck_logs.end());
  logs.push_back("Detectando trailers v1.60+...");
  logs.insert(logs.end(), trailer_logs.begin(), trailer_logs.end());
  EXPECT_EQ(fleet.logs, logs);
  ASSERT_FALSE(fleet.trucks.empty());
  EXPECT_TRUE(fleet.trucks[0].is_assigned);
  EXPECT_EQ(fleet.trucks[0].license_plate, "V 300");
  EXPECT_FALSE(fleet.trucks[1].is_assigned);
  ASSERT_FALSE(fleet.trailers.empty());
  EXPECT_TRUE(fleet.trailers[0].is_assigned);
  EXPECT_EQ(fleet.trailers[0].axles, 3u);
}

}  // namespace

}  // namespace qh
