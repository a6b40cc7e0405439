/*
 * Tests generate_trailer_mod, which writes an .scs archive from a VehiclePreview, a mod name, an
 * author, an output path, optional icon bytes, a language and a game. Each test reads the archive
 * back with read_zip and compares the entries with the output of the shared builders:
 * build_trailer_def_sii, build_trailer_sii, build_manifest_sii and build_description_txt. The
 * unique_id is not known in advance, so it is recovered from the trailer_defs file name, and the
 * other expected paths and texts are derived from it. Separate tests cover the dealer brand
 * mapping and the rejection of mod names containing path separators.
 */
#include <gtest/gtest.h>

#include "mod_generator/package_texts.hpp"
#include "mod_generator/sii_builders.hpp"
#include "mod_generator/trailer_mod.hpp"
#include "temp_home.hpp"
#include "zip_listing.hpp"

namespace qh {

namespace fs = std::filesystem;

namespace {

// Builds an Accessory that has only a unit type and a data path; category and raw attributes stay
// empty.
Accessory accessory(std::string path) {
  return Accessory{.unit_type = "accessory_trailer_data",
                   .category = {},
                   .data_path = std::move(path),
                   .raw_attributes = {}};
}

// The unique_id of the mod, read from the name of its trailer-definition file.
std::string unique_id_of(const ZipListing& zip) {
  const std::string prefix = "def/vehicle/trailer_defs/";
  for (const auto& entry : zip.entries) {
    // Takes the first .sii entry under trailer_defs and strips the prefix and the four-character
    // extension, so "def/vehicle/trailer_defs/b_double_7.sii" gives "b_double_7".
    if (entry.name.starts_with(prefix) && entry.name.ends_with(".sii")) {
      return entry.name.substr(prefix.size(), entry.name.size() - prefix.size() - 4);
    }
  }
  // ADD_FAILURE fails the test but lets it continue with an empty id.
  ADD_FAILURE() << "no trailer definition";
  return {};
}

// Three slaves, one of them fully empty, produce "3 additional trailer segment(s)". Every slave
// counts, whether or not it has accessories or a definition.
TEST(TrailerMod, GeneratesARoadTrainMod) {
  TempDir dir;
  const fs::path archive = dir.path() / "b_double.scs";
  VehiclePreview preview;
  preview.brand = "Krone";
  preview.accessories = {accessory("/first/a.sii"), accessory("/first/b.sii")};
  preview.trailer_definition_block =
      "trailer_def : _nameless.1f0 {\n source_name: \"old\"\n body_type: \"curtain\"\n axles: 3\n}";
  preview.slave_trailers = {
      SlaveTrailer{.accessories = {accessory("/second.sii")}, .trailer_definition_block = "x {\n}"},
      SlaveTrailer{.accessories = {}, .trailer_definition_block = {}},
      SlaveTrailer{.accessories = {accessory("/fourth.sii")}, .trailer_definition_block = {}},
  };
  const std::vector<unsigned char> icon = {1, 2, 3};

  // "B Double" becomes the id prefix "b_double_", and brand "Krone" becomes the folder "krone".
  const auto result = generate_trailer_mod(preview, "B Double", "Rui", archive, icon, "pt", "ETS2");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->message, "Trailer mod generated with success");
  EXPECT_EQ(result->accessories_count, 2u);  // the first trailer's only
  EXPECT_EQ(result->output_path, archive.string());
  EXPECT_EQ(result->logs,
            (std::vector<std::string>{
                "[INFO] Starting Trailer Construction v1.60.0: B Double (Brand: Krone)",
                "[DEBUG] Creating directory structure for brand: krone",
                "[DEBUG] Writing trailer dealer offer file...",
                "[DEBUG] Writing trailer_def (economy) file with unique global name...",
                "[DEBUG] Road-train detected: 3 additional trailer segment(s) chained via "
                "slave_trailer.",
                "[DEBUG] Writing trailer definition files (owned + dealer + desktop)...",
                "[DEBUG] Writing mod icon...",
                "[DEBUG] Generating manifest.sii...",
                "[DEBUG] Writing description.txt...",
                "[INFO] Packaging mod into .scs archive (Compression: Stored)...",
                "[DEBUG] Cleaning up temporary files...",
                "[SUCCESS] Trailer mod generated at: " + archive.string(),
            }));
  // The temp_mod working directory beside the archive is gone after packaging.
  EXPECT_FALSE(fs::exists(dir.path() / "temp_mod"));

  const ZipListing zip = read_zip(archive);
  ASSERT_TRUE(zip.readable) << zip.error;
  const std::string unique_id = unique_id_of(zip);
  ASSERT_TRUE(unique_id.starts_with("b_double_")) << unique_id;
  // substr(9) drops the nine characters of "b_double_", leaving the seconds value that
  // package_name receives.
  const std::string seconds = unique_id.substr(9);
  const std::string vehicle_file = unique_id + ".sii";

  auto names = zip.names();
  // Entry order in the archive is not part of the contract, so the names are sorted. Directories
  // appear as their own entries with a trailing slash.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "def/",
                       "def/vehicle/",
                       "def/vehicle/trailer_dealer/",
                       "def/vehicle/trailer_dealer/krone.sii",
                       "def/vehicle/trailer_dealer/krone/",
                       "def/vehicle/trailer_dealer/krone/" + vehicle_file,
                       "def/vehicle/trailer_defs/",
                       "def/vehicle/trailer_defs/" + vehicle_file,
                       "def/vehicle/trailer_desktop/",
                       "def/vehicle/trailer_desktop/" + vehicle_file,
                       "def/vehicle/trailer_owned/",
                       "def/vehicle/trailer_owned/krone/",
                       "def/vehicle/trailer_owned/krone/" + vehicle_file,
                       "description.txt",
                       "manifest.sii",
                       "mod_icon.jpg",
                   }));

  // The dealer file includes the vehicle file by its path relative to the trailer_dealer folder.
  EXPECT_EQ(zip.find("def/vehicle/trailer_dealer/krone.sii")->data,
            "SiiNunit\n{\ntrailer_dealer_sortiment : .zel.sort\n{\n"
            "    brand: \"@@brand_krone@@\"\n"
            "    showcase_vehicles[]: .zel.v01\n}\n}\n"
            "@include \"krone/" +
                vehicle_file + "\"\n");
  // Expected: the original source_name line is removed, and a new one naming the unique_id follows
  // the remaining lines.
  const auto definition = build_trailer_def_sii(preview.trailer_definition_block, unique_id);
  EXPECT_EQ(zip.find("def/vehicle/trailer_defs/" + vehicle_file)->data,
            "SiiNunit\n{\ntrailer_def : " + definition.unit_name +
                // the trim took the dropped source_name line's indentation, not this one's
                " {\n body_type: \"curtain\"\n axles: 3\n"
                "    source_name: \"trailer_def.quillharbor." +
                unique_id + "\"\n}\n}\n");
  // The vehicle file names the definition's unit name, and all three folders receive the identical
  // text.
  const std::string vehicle = build_trailer_sii(preview, definition.unit_name);
  EXPECT_NE(vehicle.find("    trailer_definition: " + definition.unit_name + "\n"),
            std::string::npos);
  for (const auto& folder : {"trailer_owned/krone/", "trailer_dealer/krone/", "trailer_desktop/"}) {
    EXPECT_EQ(zip.find(std::string("def/vehicle/") + folder + vehicle_file)->data, vehicle)
        << folder;
  }
  // The manifest package name is rebuilt from the seconds in the unique_id.
  EXPECT_EQ(zip.find("manifest.sii")->data,
            build_manifest_sii(package_name(std::stoull(seconds)), "Rui", "trailer", "B Double"));
  EXPECT_EQ(zip.find("description.txt")->data, build_description_txt("pt", "ETS2", "Rui"));
  EXPECT_EQ(zip.find("mod_icon.jpg")->data, "\x01\x02\x03");
}

// With an empty preview and a blank name, the mod name falls back to quill_trailer and the brand
// to utility. Ten log lines are produced, none of them the road-train line. The definition
// defaults are body_type "unknown" and 2 axles.
TEST(TrailerMod, DefaultsForASingleTrailer) {
  TempDir dir;
  const auto result = generate_trailer_mod(VehiclePreview{}, "  ", "a", dir.path() / "t.scs",
                                           std::nullopt, "en", "ATS");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->accessories_count, 0u);
  EXPECT_EQ(result->logs.size(), 10u);
  EXPECT_EQ(result->logs[0],
            "[INFO] Starting Trailer Construction v1.60.0: quill_trailer (Brand: utility)");
  for (const auto& line : result->logs)
    EXPECT_FALSE(line.starts_with("[DEBUG] Road-train")) << line;

  const ZipListing zip = read_zip(dir.path() / "t.scs");
  ASSERT_TRUE(zip.readable) << zip.error;
  const std::string unique_id = unique_id_of(zip);
  EXPECT_TRUE(unique_id.starts_with("quill_trailer_")) << unique_id;
  const auto definition = build_trailer_def_sii("", unique_id);
  EXPECT_NE(zip.find("def/vehicle/trailer_defs/" + unique_id + ".sii")
                ->data.find("{\n    body_type: \"unknown\"\n    axles: 2\n    source_name:"),
            std::string::npos);
  EXPECT_EQ(zip.find("def/vehicle/trailer_desktop/" + unique_id + ".sii")->data,
            build_trailer_sii(VehiclePreview{}, definition.unit_name));
  EXPECT_NE(zip.find("def/vehicle/trailer_dealer/utility.sii")->data.find("\"@@brand_utility@@\""),
            std::string::npos);
  EXPECT_NE(zip.find("manifest.sii")->data.find("    category[]: \"trailer\"\n"),
            std::string::npos);
}

// Several folders map to a different token: greatdane, wabashnational, kogelkrone and
// scaniatrailer. Folders with no mapping, mantrailer and unknown among them, give plain "scs".
// "man" has its own token.
TEST(TrailerMod, DealerBrand) {
  struct Case {
    const char* folder;
    const char* token;
  };
  const std::vector<Case> cases = {
      {"utility", "@@brand_utility@@"},
      {"krone", "@@brand_krone@@"},
      {"greatdane", "@@brand_great_dane@@"},
      {"wabashnational", "@@brand_wabash@@"},
      {"kogelkrone", "@@brand_kogel@@"},
      {"schwarzmuller", "@@brand_schwarzmuller@@"},
      {"scaniatrailer", "@@brand_scania@@"},
      {"mantrailer", "scs"},
      {"man", "@@brand_man@@"},
      {"unknown", "scs"},
      {"scs", "scs"},
  };
  for (const auto& c : cases) EXPECT_EQ(trailer_dealer_brand(c.folder), c.token) << c.folder;
}

// "../up" contains "/", so it is refused before anything is written; the directory stays empty.
TEST(TrailerMod, RefusesModNamesThatLeaveTheModFolder) {
  TempDir dir;
  const auto result = generate_trailer_mod(VehiclePreview{}, "../up", "a", dir.path() / "t.scs",
                                           std::nullopt, "en", "ATS");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "El nombre del mod no puede contener \"/\", \"\\\" ni el carácter nulo");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace

}  // namespace qh
