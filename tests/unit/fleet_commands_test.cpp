/*
 * Exercises the fleet commands through call_command against a temporary game folder whose one
 * profile and slot hold a plain-text save. Each test makes a TempDataHome and a GameFolder, then
 * passes slot() arguments that name that folder as customPath. Replies are compared as exact JSON
 * text or parsed first. The error cases check that get_fleet and get_truck_list fail the same way,
 * with fixed texts, for bad folders and for profile or slot ids that are not one plain folder
 * name.
 */
#include <gtest/gtest.h>

#include "command_call.hpp"
#include "main/dispatch_command.hpp"
#include "small_fleet.hpp"
#include "temp_home.hpp"

namespace qh {

namespace {

// The player unit lists two trucks and one trailer, and its lines end in \r\n while the header
// uses \n. The unit blocks themselves come from small_fleet_units.
const std::string small_save =
    "SiiNunit\n{\n"
    "player : _nameless.1 {\r\n trucks: 2\r\n trucks[0]: v.1\r\n trucks[1]: v.2\r\n trailers: 1\r\n"
    " trailers[0]: t.1\r\n}\r\n" +
    std::string(small_fleet_units);

// A game folder with one profile "p" and one slot "s" holding the save as plain text.
class GameFolder {
 public:
  // The save lands at profiles/p/save/s/game.sii, the place the slot() arguments point to.
  explicit GameFolder(std::string_view save_text) {
    write_text_file(dir_.path() / "profiles" / "p" / "save" / "s" / "game.sii", save_text);
  }
  std::string path() const { return dir_.path().string(); }

 private:
  // The folder lives only as long as this object, so a GameFolder must outlive every command call
  // that uses its path.
  TempDir dir_;
};

// These are the arguments both fleet commands take: profile "p", slot "s" and this folder as
// customPath.
Json slot(const GameFolder& game) {
  return Json{{"game", "ETS2"}, {"profileId", "p"}, {"saveId", "s"}, {"customPath", game.path()}};
}

TEST(FleetCommands, GetFleetAndTruckListAnswerTheScans) {
  TempDataHome home;
  const GameFolder game(small_save);
  const auto fleet = call_command("get_fleet", slot(game));
  ASSERT_TRUE(fleet.success) << fleet.json;
  // The truck marked as driven (is_assigned true) comes first, ahead of the one the save lists
  // first. The logs record each detection step in the order it ran.
  EXPECT_EQ(
      fleet.json,
      R"j({"trucks":[{"id":"v.2","brand":"VOLVO","model":"FH16","license_plate":"---","is_assigned":true},)j"
      R"j({"id":"v.1","brand":"SCANIA","model":"R","license_plate":"AB 1","is_assigned":false}],)j"
      R"j("trailers":[{"id":"t.1","brand":"KRONE","model":"COOL","license_plate":"---","is_assigned":true,"axles":3,"body_type":"curtain"}],)j"
      R"j("logs":["Escaneando flota completa v1.60+...","Iniciando detección v1.60+...",)j"
      R"j("  -> Detectado: SCANIA R [AB 1]","  -> Detectado: VOLVO FH16 [---] (Conduciendo)",)j"
      R"j("Detectando trailers v1.60+...","  -> Trailer: KRONE COOL [---] (3 axles, curtain) (Enganchado)"]})j");
  const auto trucks = call_command("get_truck_list", slot(game));
  ASSERT_TRUE(trucks.success) << trucks.json;
  // The first 22 characters run up to the first truck id, so the truck list keeps the same
  // assigned-first order. Its logs start at the detection step, without the full-fleet line.
  EXPECT_EQ(trucks.json.substr(0, 22), R"j({"trucks":[{"id":"v.2")j");
  EXPECT_NE(trucks.json.find(R"j("logs":["Iniciando detección v1.60+...")j"), std::string::npos);
}

TEST(FleetCommands, SaveWithoutUnitsIsNoError) {
  TempDataHome home;
  // A save with no units still succeeds, with empty lists and only the three step logs.
  const GameFolder game("SiiNunit\n{\n}\n");
  const auto fleet = call_command("get_fleet", slot(game));
  ASSERT_TRUE(fleet.success);
  EXPECT_EQ(fleet.json,
            R"j({"trucks":[],"trailers":[],"logs":["Escaneando flota completa v1.60+...",)j"
            R"j("Iniciando detección v1.60+...","Detectando trailers v1.60+..."]})j");
}

TEST(FleetCommands, LoadErrors) {
  TempDataHome home;
  const GameFolder game(small_save);
  struct Case {
    Json arguments;
    std::string error;
  };
  // A customPath that does not exist and no customPath at all both fail with the game-path text,
  // because the TempDataHome holds no default folder.
  Json missing_folder = slot(game);
  missing_folder["customPath"] = game.path() + "/missing";
  Json no_folder = slot(game);
  no_folder.erase("customPath");
  const std::string decode_error = "\"Error al desencriptar el savegame\"";
  std::vector<Case> cases = {
      {missing_folder, "\"No se encontró la ruta del juego\""},
      {no_folder, "\"No se encontró la ruta del juego\""},
  };
  // A slot or profile that is not one folder of the save tree.
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"saveId", "nope"},
           {"profileId", "q"},
           {"saveId", ".."},
           {"profileId", "../p"},
           {"saveId", game.path() + "/profiles/p/save/s"},
           {"saveId", ""}}) {
    // Each case changes one key of otherwise valid arguments. Ids that reach outside one folder
    // (parent steps, an absolute path, empty) fail with the same decrypt text as ids that name no
    // folder.
    Json arguments = slot(game);
    arguments[key] = value;
    cases.push_back({arguments, decode_error});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    // Both commands load the save the same way, so every case must fail identically for either.
    for (const char* command : {"get_fleet", "get_truck_list"}) {
      const auto reply = call_command(command, c.arguments);
      EXPECT_FALSE(reply.success);
      EXPECT_EQ(reply.json, c.error);
    }
  }
}

TEST(FleetCommands, RealSaveListsTrucksWithAccessories) {
  TempDataHome home;
  const std::string fixture =
      read_text_file(std::string(QH_FIXTURES_DIR) + "/ets2-2018-v2/game.sii");
  // An empty read means the fixture could not be read, so the test stops here.
  ASSERT_FALSE(fixture.empty());
  const GameFolder game(fixture);
  const auto fleet = call_command("get_fleet", slot(game));
  ASSERT_TRUE(fleet.success) << fleet.json;
  const Json parsed = Json::parse(fleet.json);
  // The player unit of this save lists three of its four vehicles.
  ASSERT_EQ(parsed["trucks"].size(), 3u);
  for (const auto& truck : parsed["trucks"]) {
    SCOPED_TRACE(truck.dump());
    EXPECT_NE(truck["brand"], "UNKNOWN");
    Json arguments = slot(game);
    arguments["truckId"] = truck["id"];
    // A preview needs the truck id and an engine version, and each truck listed must yield
    // accessories.
    arguments["engineVersion"] = 2;
    const auto preview = call_command("get_truck_preview", arguments);
    ASSERT_TRUE(preview.success) << preview.json;
    EXPECT_FALSE(Json::parse(preview.json)["accessories"].empty());
  }
}

}  // namespace

}  // namespace qh
