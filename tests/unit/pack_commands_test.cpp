/*
 * Tests the pack_truck and pack_trailer commands end to end through call_command. A fixture writes
 * one text save into a temporary game folder and builds argument objects that point at it. Each
 * test then reads the resulting .scs archive back from the game's mod folder with read_zip. The
 * checks cover the reply JSON, the archive's icon, manifest and vehicle files, and the replacement
 * of an archive packed twice under one name. They also cover error replies that leave no mod
 * folder behind and the order in which arguments are validated. Free-standing tests check
 * archive_file_name and the two embedded JPEG icons.
 */
#include <gtest/gtest.h>

#include "command_call.hpp"
#include "commands/pack/pack_commands.hpp"
#include "main/dispatch_command.hpp"
#include "resources/resources.hpp"
#include "temp_home.hpp"
#include "zip_listing.hpp"

namespace qh {

namespace fs = std::filesystem;

namespace {

// A save with one truck ("truck.1") and a trailer ("trailer.1") pulling a second one.
const std::string save_text =
    "SiiNunit\n"
    "{\n"
    "vehicle : truck.1 {\n"
    " license_plate: \"AB 123\"\n"
    " accessories: 2\n"
    " accessories[0]: _nameless.a1\n"
    " accessories[1]: _nameless.a2\n"
    "}\n"
    "vehicle_accessory : _nameless.a1 {\n"
    " data_path: \"/def/vehicle/truck/scania.s_2016/data.sii\"\n"
    "}\n"
    "vehicle_paint_job_accessory : _nameless.a2 {\n"
    " data_path: \"/def/vehicle/truck/scania.s_2016/paint_job/default.sii\"\n"
    " base_color: (0.1, 0.2, 0.3)\n"
    "}\n"
    "trailer : trailer.1 {\n"
    " trailer_definition: def.1\n"
    " accessories[0]: _nameless.t1\n"
    " slave_trailer: trailer.2\n"
    "}\n"
    "trailer : trailer.2 {\n"
    " trailer_definition: null\n"
    " accessories[0]: _nameless.t2\n"
    " slave_trailer: null\n"
    "}\n"
    "trailer_def : def.1 {\n"
    " body_type: \"curtainside\"\n"
    " axles: 3\n"
    "}\n"
    "vehicle_accessory : _nameless.t1 {\n"
    " data_path: \"/def/vehicle/trailer_owned/krone.profiliner/data.sii\"\n"
    "}\n"
    "vehicle_accessory : _nameless.t2 {\n"
    " data_path: \"/def/vehicle/trailer_owned/krone.profiliner/chassis.sii\"\n"
    "}\n"
    "}\n";

// Copies the icon bytes into a std::string so they compare directly with a zip entry's data, which
// the tests read as a string.
std::string bytes_of(std::span<const unsigned char> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Sorted so that comparisons against an expected vector do not depend on directory iteration
// order, which the filesystem leaves unspecified.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A game folder holding one profile with one slot whose "game.sii" is plain text.
class PackCommands : public ::testing::Test {
 protected:
  // The path follows profiles/<profileId>/save/<saveId>/game.sii, matching the 4D79 and 1 that
  // truck_args passes. The home_ member is built before this body runs, so its path is already
  // usable here.
  PackCommands() { write_text_file(game_dir() / "profiles/4D79/save/1/game.sii", save_text); }
  fs::path game_dir() const { return home_.path() / "game"; }
  // customPath sends the command to the temporary game folder, so archives land in game_dir()/mod.
  // engineVersion is a truck-only argument, and ArgumentsAreReadInOrder shows that 256 is refused.
  Json truck_args(std::string mod_name, std::string game = "ETS2") const {
    return Json{{"game", game},
                {"profileId", "4D79"},
                {"saveId", "1"},
                {"truckId", "truck.1"},
                {"modName", mod_name},
                {"author", "MARLOWGATE"},
                {"customPath", game_dir().string()},
                {"language", "es"},
                {"engineVersion", 2}};
  }
  // Trailer arguments are the truck ones minus truckId and engineVersion, plus trailerId naming
  // the head of the chain (trailer.1 pulls trailer.2).
  Json trailer_args(std::string mod_name, std::string game = "ETS2") const {
    Json args = truck_args(std::move(mod_name), std::move(game));
    args.erase("truckId");
    args.erase("engineVersion");
    args["trailerId"] = "trailer.1";
    return args;
  }

 private:
  TempDataHome home_;
};

TEST_F(PackCommands, PackTruckWritesTheArchiveIntoTheModFolder) {
  const CommandReply reply = call_command("pack_truck", truck_args("Scania R 450"));
  ASSERT_TRUE(reply.success) << reply.json;
  const auto result = Json::parse(reply.json);
  // The mod name is lower-cased and its spaces become underscores: "Scania R 450" gives
  // scania_r_450.scs.
  const fs::path archive = game_dir() / "mod/scania_r_450.scs";
  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(result["message"], "Mod generated with success");
  // Two, from truck.1's accessories[0] and accessories[1].
  EXPECT_EQ(result["accessories_count"], 2);
  EXPECT_EQ(result["output_path"], archive.string());
  // The brand comes from the accessory data paths, the folder segment "scania.s_2016" up to its
  // dot; FailuresWriteNothing relies on this too.
  EXPECT_EQ(result["logs"][0],
            "[INFO] Starting Construction v1.60.0: Scania R 450 (Brand: scania)");
  // Only the archive remains in the mod folder, with no working files left beside it.
  EXPECT_EQ(folder_names(game_dir() / "mod"), std::vector<std::string>{"scania_r_450.scs"});

  const ZipListing zip = read_zip(archive);
  ASSERT_TRUE(zip.readable) << zip.error;
  EXPECT_EQ(zip.find("mod_icon.jpg")->data, bytes_of(ets2_mod_icon()));
  EXPECT_NE(zip.find("def/vehicle/truck_dealer/scania.sii"), nullptr);
  const std::string manifest = zip.find("manifest.sii")->data;
  EXPECT_NE(manifest.find("display_name: \"Scania R 450\""), std::string::npos);
  bool vehicle_found = false;
  for (const auto& entry : zip.entries) {
    // The vehicle file name carries the mod stem plus a suffix the test does not fix, so entries
    // are matched by prefix. The paint job accessory is renamed .zel.p01, with data_path and
    // base_color copied from the save.
    if (!entry.name.starts_with("def/vehicle/truck_desktop/scania_r_450_")) continue;
    vehicle_found = true;
    EXPECT_NE(entry.data.find("vehicle_paint_job_accessory : .zel.p01 {\n"
                              "    data_path: \"/def/vehicle/truck/scania.s_2016/paint_job/"
                              "default.sii\"\n    base_color: (0.1, 0.2, 0.3)\n}\n"),
              std::string::npos)
        << entry.data;
  }
  EXPECT_TRUE(vehicle_found);

  // A second pack under the same name replaces the first archive.
  Json again = truck_args("Scania R 450");
  // A different author makes the replacing archive recognisable by its manifest.
  again["author"] = "Otra";
  const CommandReply second = call_command("pack_truck", again);
  ASSERT_TRUE(second.success) << second.json;
  EXPECT_EQ(folder_names(game_dir() / "mod"), std::vector<std::string>{"scania_r_450.scs"});
  EXPECT_NE(read_zip(archive).find("manifest.sii")->data.find("author: \"Otra\""),
            std::string::npos);
}

TEST_F(PackCommands, PackTrailerForAmericanTruckSimulator) {
  // Unlike the first test, where the command creates the mod folder, here it already exists.
  fs::create_directories(game_dir() / "mod");  // an existing mod folder is used as it is
  const CommandReply reply = call_command("pack_trailer", trailer_args("Éclair Road Train", "ATS"));
  ASSERT_TRUE(reply.success) << reply.json;
  const auto result = Json::parse(reply.json);
  // Non-ASCII capitals are lower-cased as well: É becomes é in the archive name.
  const fs::path archive = game_dir() / "mod/éclair_road_train.scs";
  EXPECT_EQ(result["message"], "Trailer mod generated with success");
  // Only trailer.1's single accessory is counted, although the chained trailer.2 has one too.
  EXPECT_EQ(result["accessories_count"], 1);
  EXPECT_EQ(result["output_path"], archive.string());

  const ZipListing zip = read_zip(archive);
  ASSERT_TRUE(zip.readable) << zip.error;
  EXPECT_EQ(zip.find("mod_icon.jpg")->data, bytes_of(ats_mod_icon()));
  EXPECT_NE(zip.find("def/vehicle/trailer_dealer/krone.sii")->data.find("@@brand_krone@@"),
            std::string::npos);
  std::size_t vehicle_files = 0;
  for (const auto& entry : zip.entries) {
    if (entry.name.starts_with("def/vehicle/trailer_defs/éclair_road_train_")) {
      // The definition body is copied from def.1 as written, including its one-space indents, and
      // a source_name line follows it.
      EXPECT_NE(entry.data.find("{\nbody_type: \"curtainside\"\n axles: 3\n    source_name:"),
                std::string::npos)
          << entry.data;
    }
    // Vehicle files sit either under a krone brand folder or under trailer_desktop, three in all.
    // Each one links the chained trailer as .zel.v02 and lists the accessory .zel.s0p00.
    if (entry.name.find("/krone/éclair_road_train_") != std::string::npos ||
        entry.name.starts_with("def/vehicle/trailer_desktop/éclair_road_train_")) {
      ++vehicle_files;
      EXPECT_NE(entry.data.find("    slave_trailer: .zel.v02\n"), std::string::npos);
      EXPECT_NE(entry.data.find("    accessories[]: .zel.s0p00\n"), std::string::npos);
    }
  }
  EXPECT_EQ(vehicle_files, 3u);
}

TEST_F(PackCommands, EveryOtherGameCodeGetsTheOtherIcon) {
  // Only the exact code "ATS" picks the other icon, so lowercase "ats" and an unknown code both
  // get the ETS2 one. Each pass overwrites t.scs, so the read sees that pass's icon.
  for (const std::string game : {"ETS2", "ats", "XYZ"}) {
    const CommandReply reply = call_command("pack_trailer", trailer_args("t", game));
    ASSERT_TRUE(reply.success) << reply.json;
    EXPECT_EQ(read_zip(game_dir() / "mod/t.scs").find("mod_icon.jpg")->data,
              bytes_of(ets2_mod_icon()))
        << game;
  }
}

TEST_F(PackCommands, FailuresWriteNothing) {
  struct Case {
    std::string command;
    Json arguments;
    std::string error;
  };
  // Each case must answer with only its error text, dumped as a JSON string, and must create no
  // mod folder.
  Json no_truck = truck_args("m");
  no_truck["truckId"] = "truck.9";
  Json no_trailer = trailer_args("m");
  no_trailer["trailerId"] = "trailer.2x";
  Json no_slot = truck_args("m");
  no_slot["saveId"] = "2";
  Json no_game = truck_args("m", "XYZ");
  // An unknown game code with a custom path that does not exist yields the game-path error.
  no_game["customPath"] = (game_dir() / "absent").string();
  // Slot 3: the truck's data paths name the brand "a\b".
  std::string backslash_brand = save_text;
  // Replaces each 8-character "/scania." with "/a\b.", so the brand read from the data paths
  // becomes a\b. Searching again from the start ends, because the replacement contains no
  // "/scania.".
  for (std::size_t at; (at = backslash_brand.find("/scania.")) != std::string::npos;) {
    backslash_brand.replace(at, 8, "/a\\b.");
  }
  write_text_file(game_dir() / "profiles/4D79/save/3/game.sii", backslash_brand);
  Json backslash_truck = truck_args("m");
  backslash_truck["saveId"] = "3";
  const std::string refused =
      "El nombre del mod no puede contener \"/\", \"\\\" ni el carácter nulo";
  const std::vector<Case> cases = {
      {"pack_truck", no_truck, "No se detectó el camión"},
      {"pack_trailer", no_trailer, "No se detectó el trailer"},
      {"pack_truck", no_slot, "Error al desencriptar el savegame"},
      {"pack_truck", no_game, "No se encontró la ruta del juego"},
      {"pack_truck", truck_args("../../outside"), refused},
      {"pack_trailer", trailer_args("a\\b"), refused},
      {"pack_trailer", trailer_args(std::string("a\0b", 3)), refused},
      {"pack_truck", backslash_truck,
       "La marca del vehículo \"a\\b\" no puede contener \"\\\", comillas dobles (\") ni "
       "caracteres de control"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    const CommandReply reply = call_command(c.command, c.arguments);
    EXPECT_FALSE(reply.success);
    // The message is compared after Json dumping, so its quotes and backslashes appear escaped in
    // reply.json.
    EXPECT_EQ(reply.json, Json(c.error).dump());
    EXPECT_FALSE(fs::exists(game_dir() / "mod"));
  }
  // After every case the game folder still holds only profiles.
  EXPECT_EQ(folder_names(game_dir()), std::vector<std::string>{"profiles"});
}

TEST_F(PackCommands, ModFolderThatCannotBeCreated) {
  // The mod path is a dangling symlink, so creating the directory fails with EEXIST, and the OS
  // error text becomes the reply.
  fs::create_symlink(game_dir() / "nowhere", game_dir() / "mod");
  const CommandReply reply = call_command("pack_truck", truck_args("m"));
  EXPECT_FALSE(reply.success);
  EXPECT_EQ(reply.json, Json("File exists (os error 17)").dump());
}

// Arguments are checked in a fixed order, language before engineVersion. With both wrong, only the
// missing language is reported; once it is restored, the out-of-range engineVersion is reported.
TEST_F(PackCommands, ArgumentsAreReadInOrder) {
  Json bad_version = truck_args("m");
  bad_version["engineVersion"] = 256;
  bad_version.erase("language");
  CommandReply reply = call_command("pack_truck", bad_version);
  EXPECT_EQ(reply.json,
            Json("invalid args `language` for command `pack_truck`: command pack_truck missing "
                 "required key language")
                .dump());
  bad_version["language"] = "es";
  reply = call_command("pack_truck", bad_version);
  EXPECT_FALSE(reply.success);
  EXPECT_TRUE(reply.json.starts_with("\"invalid args `engineVersion` for command `pack_truck`: "))
      << reply.json;
  Json no_trailer_id = trailer_args("m");
  no_trailer_id.erase("trailerId");
  reply = call_command("pack_trailer", no_trailer_id);
  EXPECT_EQ(reply.json,
            Json("invalid args `trailerId` for command `pack_trailer`: command pack_trailer "
                 "missing required key trailerId")
                .dump());
  EXPECT_FALSE(fs::exists(game_dir() / "mod"));
}

TEST(PackCommandNames, ArchiveFileName) {
  EXPECT_EQ(archive_file_name("Scania R 450"), "scania_r_450.scs");
  // Only ASCII spaces become underscores; a tab and the ideographic space U+3000 stay as they are.
  EXPECT_EQ(archive_file_name("a\tb\u3000c"), "a\tb\u3000c.scs");
  EXPECT_EQ(archive_file_name("ÉCLAIR.v2"), "éclair.v2.scs");
  // An empty mod name still yields the bare extension.
  EXPECT_EQ(archive_file_name(""), ".scs");
}

// The JPEG frame header: 276 pixels wide, 162 high.
std::pair<int, int> jpeg_size(std::span<const unsigned char> jpeg) {
  // Starts after the 2-byte SOI marker and walks the segments. Each segment is 0xFF, a marker
  // byte, and a big-endian length that counts itself but not the two marker bytes, hence the step
  // of 2 + length. The bound keeps bytes up to i + 8 readable.
  for (std::size_t i = 2; i + 9 < jpeg.size();) {
    // A missing 0xFF where a marker should start ends the walk with {0, 0}.
    if (jpeg[i] != 0xFF) return {0, 0};
    const int marker = jpeg[i + 1];
    const std::size_t length = (jpeg[i + 2] << 8) | jpeg[i + 3];
    // SOF0 to SOF3 frames hold the height at i+5..6 and the width at i+7..8, so the width is read
    // second but returned first.
    if (marker >= 0xC0 && marker <= 0xC3) {
      return {(jpeg[i + 7] << 8) | jpeg[i + 8], (jpeg[i + 5] << 8) | jpeg[i + 6]};
    }
    i += 2 + length;
  }
  return {0, 0};
}

TEST(PackCommandNames, ModIconsAreJpegsOf276By162) {
  for (const auto icon : {ats_mod_icon(), ets2_mod_icon()}) {
    ASSERT_GT(icon.size(), 4u);
    EXPECT_EQ(icon[0], 0xFF);
    EXPECT_EQ(icon[1], 0xD8);
    EXPECT_EQ(jpeg_size(icon), std::make_pair(276, 162));
  }
  // Both games' icons share the size, but their bytes differ.
  EXPECT_NE(bytes_of(ats_mod_icon()), bytes_of(ets2_mod_icon()));
}

}  // namespace

}  // namespace qh
