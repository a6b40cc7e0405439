/*
 * Drives get_profiles and get_saves through call_command, with a fresh TempDataHome and TZ fixed
 * to UTC so listed times have fixed text. The tests cover argument errors, the fixed failure texts
 * when folders are absent, custom folders under any game code, and a real slot named from its
 * encrypted info file. Naming that slot writes the decrypt library into the app data folder, and
 * the library must not stay loaded afterwards.
 */
#include <gtest/gtest.h>

#include "command_call.hpp"
#include "folder_times.hpp"
#include "main/dispatch_command.hpp"
#include "process_maps.hpp"
#include "resources/resources.hpp"
#include "temp_home.hpp"

namespace qh {

namespace {

namespace fs = std::filesystem;

// Each test gets its own data home and zone. game is the default ETS2 folder, which is not created
// until a test makes it.
class ListingCommandsTest : public ::testing::Test {
 protected:
  TempDataHome home;
  ScopedEnv zone{"TZ", "UTC0"};
  fs::path game = home.path() / "Euro Truck Simulator 2";
};

TEST_F(ListingCommandsTest, ArgumentErrorsNameTheFirstFaultyKey) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* error;
  };
  // Required keys are reported one at a time, game before profileId. A null customPath is accepted
  // and does not hide the missing game.
  const std::vector<Case> cases = {
      {"get_profiles", "{}",
       "invalid args `game` for command `get_profiles`: command get_profiles missing required "
       "key game"},
      {"get_saves", R"({"customPath":null})",
       "invalid args `game` for command `get_saves`: command get_saves missing required key "
       "game"},
      {"get_saves", R"({"game":"ETS2"})",
       "invalid args `profileId` for command `get_saves`: command get_saves missing required "
       "key profileId"},
  };
  for (const auto& [command, arguments, error] : cases) {
    SCOPED_TRACE(arguments);
    const auto reply = call_command(command, Json::parse(arguments));
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.json, json_string(error));
  }
  // A customPath of the wrong type is reported under its own key.
  const auto wrong_kind =
      call_command("get_profiles", Json::parse(R"({"game":"ETS2","customPath":3})"));
  EXPECT_FALSE(wrong_kind.success);
  EXPECT_TRUE(
      wrong_kind.json.starts_with("\"invalid args `customPath` for command `get_profiles`: "))
      << wrong_kind.json;
}

TEST_F(ListingCommandsTest, MissingFoldersGiveTheFixedTexts) {
  const auto profiles_error = json_string("No se pudieron listar los perfiles");
  const auto saves_error = json_string("No se pudieron listar las partidas");
  EXPECT_EQ(call_command("get_profiles", Json::parse(R"({"game":"ETS2"})")).json, profiles_error);
  EXPECT_EQ(call_command("get_saves", Json::parse(R"({"game":"ETS2","profileId":"4D79"})")).json,
            saves_error);

  // Listing profiles fails until profiles/ exists, and then an empty folder gives "[]".
  fs::create_directories(game);
  EXPECT_EQ(call_command("get_profiles", Json::parse(R"({"game":"ETS2"})")).json, profiles_error);
  fs::create_directories(game / "profiles");
  const auto empty =
      call_command("get_profiles", Json::parse(R"({"game":"ETS2","customPath":null})"));
  EXPECT_TRUE(empty.success);
  EXPECT_EQ(empty.json, "[]");

  // A profile folder without a save/ subfolder still gives the saves error.
  fs::create_directories(game / "profiles" / "4D79");
  EXPECT_EQ(call_command("get_saves", Json::parse(R"({"game":"ETS2","profileId":"4D79"})")).json,
            saves_error);
}

TEST_F(ListingCommandsTest, ACustomFolderServesAnyGameCode) {
  const TempDir custom;
  fs::create_directories(custom.path() / "profiles" / "4D79" / "save" / "1");
  set_write_time(custom.path() / "profiles" / "4D79" / "save" / "1", utc_time(2025, 3, 7, 9, 5));
  set_write_time(custom.path() / "profiles" / "4D79", utc_time(2025, 3, 8, 10, 0));
  // The path is dumped as JSON text so it can be spliced into the argument string with any
  // escaping it needs.
  const auto path = Json(custom.path().string()).dump();

  const auto profiles =
      call_command("get_profiles", Json::parse(R"({"game":"XYZ","customPath":)" + path + "}"));
  EXPECT_TRUE(profiles.success);
  // The profile's shown name differs from its id. The slot has no info file, so it is named by its
  // id.
  EXPECT_EQ(profiles.json, R"([{"id":"4D79","name":"My","time":"2025-03-08 10:00"}])");
  const auto saves = call_command(
      "get_saves", Json::parse(R"({"game":"XYZ","profileId":"4D79","customPath":)" + path + "}"));
  EXPECT_TRUE(saves.success);
  EXPECT_EQ(saves.json, R"([{"id":"1","name":"1","time":"2025-03-07 09:05"}])");
}

TEST_F(ListingCommandsTest, RealSaveSlotIsNamedFromItsEncryptedInfo) {
  const auto profile = game / "profiles" / "4D65726361646F73436F766972616E";
  const auto slot = profile / "save" / "1";
  fs::create_directories(slot);
  for (const char* file : {"info.sii", "game.sii"}) {
    fs::copy_file(fs::path(QH_FIXTURES_DIR) / "ets2-2018-v2" / file, slot / file);
  }
  // Times are set after copying, since the copies change the slot folder's time.
  set_write_time(slot, utc_time(2018, 4, 20, 17, 45, 30));
  set_write_time(profile, utc_time(2018, 4, 21, 8, 0));

  const auto profiles = call_command("get_profiles", Json::parse(R"({"game":"ETS2"})"));
  EXPECT_TRUE(profiles.success);
  EXPECT_EQ(
      profiles.json,
      R"([{"id":"4D65726361646F73436F766972616E","name":"MercadosCoviran","time":"2018-04-21 08:00"}])");

  const auto saves = call_command(
      "get_saves", Json::parse(R"({"game":"ETS2","profileId":"4D65726361646F73436F766972616E"})"));
  EXPECT_TRUE(saves.success);
  EXPECT_EQ(saves.json, R"([{"id":"1","name":"Mastodonte","time":"2018-04-20 17:45"}])");

  // The library is written out byte for byte, and it must not still be mapped into this process
  // afterwards.
  const auto library = home.app_data() / "SII_Decrypt.dll";
  const auto carried = sii_decrypt_library();
  EXPECT_EQ(read_text_file(library),
            std::string(reinterpret_cast<const char*>(carried.data()), carried.size()));
  EXPECT_FALSE(is_mapped_in_process(library));
}

}  // namespace

}  // namespace qh
