/*
 * Runs the get_truck_preview and get_trailer_preview commands through call_command against one
 * small ATS save in a temporary game folder, checking the JSON they return and their exact error
 * texts. The fixture writes game.sii under profiles/p/save/s before each test. Its helpers build
 * the argument object naming that slot, then add a truck id with an engine version or a trailer
 * id.
 */
#include <gtest/gtest.h>

#include "command_call.hpp"
#include "main/dispatch_command.hpp"
#include "temp_home.hpp"

namespace qh {

namespace {

// One truck v.1 whose accessory carries a paint_color, and a trailer t.1 with definition d.1, its
// own accessory a.2 and slave trailer t.2, which reuses a.1. The previews take brand and model
// from the data paths: daf/xf for the truck, scs/box for the trailer.
const std::string save_text =
    "SiiNunit\n{\n"
    "vehicle : v.1 {\n accessories[0]: a.1\n}\n"
    "vehicle_accessory : a.1 {\n data_path: \"/def/vehicle/truck/daf.xf/c.sii\"\n"
    " paint_color: _nameless.9\n}\n"
    "trailer : t.1 {\n trailer_definition: d.1\n accessories[0]: a.2\n slave_trailer: t.2\n}\n"
    "trailer : t.2 {\n accessories[0]: a.1\n}\n"
    "trailer_def : d.1 {\n axles: 2\n}\n"
    "vehicle_accessory : a.2 {\n data_path: \"/def/vehicle/trailer_owned/scs.box/c.sii\"\n}\n"
    "}\n";

class PreviewCommands : public testing::Test {
 protected:
  // home_ and game_ are built before the constructor body runs, so game_.path() is usable here.
  PreviewCommands() {
    write_text_file(game_.path() / "profiles" / "p" / "save" / "s" / "game.sii", save_text);
  }
  // customPath names the temporary game folder, so profile p and save s are looked up there.
  Json slot() const {
    return Json{{"game", "ATS"},
                {"profileId", "p"},
                {"saveId", "s"},
                {"customPath", game_.path().string()}};
  }
  // engineVersion is sent as a plain integer; the command itself checks that it fits a u8.
  Json truck(std::string id, int engine_version) const {
    Json arguments = slot();
    arguments["truckId"] = std::move(id);
    arguments["engineVersion"] = engine_version;
    return arguments;
  }
  Json trailer(std::string id) const {
    Json arguments = slot();
    arguments["trailerId"] = std::move(id);
    return arguments;
  }

 private:
  // Both temporaries last for one test, so each test starts from a freshly written save.
  TempDataHome home_;
  TempDir game_;
};

// Version 2 gives the V2 form: accessories keep raw attributes such as paint_color, and two V2 log
// lines appear. Versions 0, 1 and 255 each give the V1 form, with empty raw_attributes and a
// single V1 log line.
TEST_F(PreviewCommands, TruckPreviewFollowsTheEngineVersion) {
  const auto v2 = call_command("get_truck_preview", truck("v.1", 2));
  ASSERT_TRUE(v2.success) << v2.json;
  EXPECT_EQ(
      v2.json,
      R"j({"brand":"daf","model":"xf","accessories":[{"unit_type":"vehicle_accessory",)j"
      R"j("category":"","data_path":"/def/vehicle/truck/daf.xf/c.sii","raw_attributes":)j"
      R"j(["paint_color: _nameless.9"]}],"logs":["[V2] Garnet Engine - Capturing DNA from 1 )j"
      R"j(accessories...","[V2] Deft Paint Copy enabled (detecting custom color pointers)"],)j"
      R"j("trailer_definition_block":"","slave_trailers":[]})j");
  for (const int version : {0, 1, 255}) {
    const auto v1 = call_command("get_truck_preview", truck("v.1", version));
    ASSERT_TRUE(v1.success);
    EXPECT_NE(v1.json.find(R"j("raw_attributes":[])j"), std::string::npos);
    EXPECT_NE(v1.json.find(R"j("logs":["[V1] Capturing DNA from 1 accessories..."])j"),
              std::string::npos);
  }
}

// The definition is returned as the whole trailer_def unit text without a final line break, and
// the slave trailer t.2 comes back with its one accessory.
TEST_F(PreviewCommands, TrailerPreviewHoldsDefinitionAndRoadTrain) {
  const auto reply = call_command("get_trailer_preview", trailer("t.1"));
  ASSERT_TRUE(reply.success) << reply.json;
  const Json preview = Json::parse(reply.json);
  EXPECT_EQ(preview["brand"], "scs");
  EXPECT_EQ(preview["model"], "box");
  EXPECT_EQ(preview["trailer_definition_block"], "trailer_def : d.1 {\n axles: 2\n}");
  ASSERT_EQ(preview["slave_trailers"].size(), 1u);
  EXPECT_EQ(preview["slave_trailers"][0]["accessories"].size(), 1u);
}

// Failures come back with success false and the error as a JSON string. v.9 does not exist, v.1 is
// no trailer and t.1 no truck, so each gives the not-found text. A missing truckId, or
// engineVersion 256 (one past the u8 range), is refused while the arguments are read.
TEST_F(PreviewCommands, ErrorTexts) {
  struct Case {
    std::string command;
    Json arguments;
    std::string error;
  };
  // Keeps trailer t.1 but points customPath at a folder that does not exist, so only the game path
  // can fail.
  Json no_game = trailer("t.1");
  no_game["customPath"] = "/nonexistent/qh";
  const std::vector<Case> cases = {
      {"get_truck_preview", truck("v.9", 2), "No se pudo obtener el ADN del camión"},
      {"get_trailer_preview", trailer("v.1"), "No se pudo obtener el ADN del trailer"},
      {"get_truck_preview", truck("t.1", 2), "No se pudo obtener el ADN del camión"},
      {"get_trailer_preview", no_game, "No se encontró la ruta del juego"},
      {"get_truck_preview", slot(),
       "invalid args `truckId` for command `get_truck_preview`: command get_truck_preview "
       "missing required key truckId"},
      {"get_truck_preview", truck("v.1", 256),
       "invalid args `engineVersion` for command `get_truck_preview`: invalid value: integer "
       "`256`, expected u8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const auto reply = call_command(c.command, c.arguments);
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.json, Json(c.error).dump());
  }
}

}  // namespace

}  // namespace qh
