/*
 * Exercises generate_truck_mod end to end: the files it packs into the .scs archive, its log
 * lines, how it turns the mod name and brand into file names, and the error text for each refused
 * or failed run. Each mod is built in a temp_mod folder beside the archive, which is removed after
 * packing. A folder lock makes a second generation in the same mod folder wait or give up. The
 * vehicle file names carry a unique id "<name>_<seconds>", so the tests take a clock reading
 * before and after each run and read the seconds back from the desktop entry. Most tests use the
 * western_star preview.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "mod_generator/package_texts.hpp"
#include "mod_generator/sii_builders.hpp"
#include "mod_generator/trailer_mod.hpp"
#include "mod_generator/truck_mod.hpp"
#include "temp_home.hpp"
#include "utils/files.hpp"
#include "zip_listing.hpp"

namespace qh {

namespace fs = std::filesystem;

namespace {

// Whole seconds since the epoch, on the same scale as the seconds in a unique_id, so a reading
// before and after generation brackets the id's timestamp.
std::uint64_t now_seconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

// The seconds of the unique_id "<base>_<seconds>" in an archive entry name.
std::uint64_t seconds_of(const std::string& name, const std::string& prefix) {
  // These checks do not stop the test, so a wrong name is reported and its digits are still
  // parsed.
  EXPECT_TRUE(name.starts_with(prefix)) << name;
  EXPECT_TRUE(name.ends_with(".sii")) << name;
  // The 4 drops ".sii": with the prefix "…my_truck_v1_2_" and the name "…my_truck_v1_2_123.sii",
  // the text passed to stoull is "123".
  return std::stoull(name.substr(prefix.size(), name.size() - prefix.size() - 4));
}

// Returns the first entry whose name starts with the prefix. The reference points into zip, so it
// lives only as long as the listing.
const std::string& entry_named_like(const ZipListing& zip, const std::string& prefix) {
  for (const auto& entry : zip.entries) {
    if (entry.name.starts_with(prefix)) return entry.name;
  }
  // A static empty string lets the function return a valid reference when nothing matches.
  // ADD_FAILURE records the miss without ending the test.
  static const std::string none;
  ADD_FAILURE() << "no entry " << prefix;
  return none;
}

// Arbitrary bytes that must come back unchanged as mod_icon.jpg.
const std::vector<unsigned char> icon_bytes = {0xFF, 0xD8, 0xFF, 0xE0, 'i', 'c', 'o', 'n'};

// A brand with a space and capitals, which the tests expect as the folder "westernstar", and two
// accessories, one of them with a raw attribute.
VehiclePreview western_star() {
  VehiclePreview preview;
  preview.brand = "WESTERN STAR";
  preview.model = "49X";
  preview.accessories = {
      Accessory{.unit_type = "accessory_chassis_data",
                .category = {},
                .data_path = "/def/vehicle/truck/westernstar.49x/chassis/6x4.sii",
                .raw_attributes = {}},
      Accessory{.unit_type = "accessory_paint_job_data",
                .category = {},
                .data_path = "/def/vehicle/truck/westernstar.49x/paint_job/p.sii",
                .raw_attributes = {"base_color: (1, 0, 0)"}},
  };
  return preview;
}

// A full run with an icon and no leftover temporary folder, checked against the exact log, every
// archive entry and the builders' own output.
TEST(TruckMod, GeneratesTheCompleteMod) {
  TempDir dir;
  // The dot and space in the name become underscores and the letters become lower case: the unique
  // id starts with "my_truck_v1_2_".
  const fs::path archive = dir.path() / "mod" / "my_truck_v1.2.scs";
  fs::create_directories(archive.parent_path());
  const auto preview = western_star();

  const auto before = now_seconds();
  const auto result =
      generate_truck_mod(preview, "My Truck v1.2", "Ana \"A\"", archive, icon_bytes, "es", "ATS");
  const auto after = now_seconds();
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->success);
  EXPECT_EQ(result->message, "Mod generated with success");
  EXPECT_EQ(result->accessories_count, 2u);
  EXPECT_EQ(result->output_path, archive.string());
  // Ten lines here, with the icon line because an icon was given. There is no cleaning line
  // because no temp_mod folder existed before the run.
  EXPECT_EQ(result->logs,
            (std::vector<std::string>{
                "[INFO] Starting Construction v1.60.0: My Truck v1.2 (Brand: WESTERN STAR)",
                "[DEBUG] Creating directory structure for brand: westernstar",
                "[DEBUG] Writing dealer offer file...",
                "[DEBUG] Writing vehicle definition files...",
                "[DEBUG] Writing mod icon...",
                "[DEBUG] Generating manifest.sii...",
                "[DEBUG] Writing description.txt...",
                "[INFO] Packaging mod into .scs archive (Compression: Stored)...",
                "[DEBUG] Cleaning up temporary files...",
                "[SUCCESS] Mod generated at: " + archive.string(),
            }));
  // temp_mod is made in the archive's folder and must be gone after packing.
  EXPECT_FALSE(fs::exists(archive.parent_path() / "temp_mod"));

  const ZipListing zip = read_zip(archive);
  ASSERT_TRUE(zip.readable) << zip.error;
  const std::string desktop_prefix = "def/vehicle/truck_desktop/my_truck_v1_2_";
  const std::string& desktop = entry_named_like(zip, desktop_prefix);
  // The seconds must fall between the two clock readings, which holds only if the id was stamped
  // during the call.
  const auto seconds = seconds_of(desktop, desktop_prefix);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  const std::string unique_id = "my_truck_v1_2_" + std::to_string(seconds);

  // Sorted, because only the set of names is asserted, not their order in the archive. Folder
  // entries are listed with their trailing slash.
  auto names = zip.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "def/", "def/vehicle/", "def/vehicle/truck_dealer/",
                "def/vehicle/truck_dealer/westernstar.sii", "def/vehicle/truck_dealer/westernstar/",
                "def/vehicle/truck_dealer/westernstar/" + unique_id + ".sii",
                "def/vehicle/truck_desktop/", "def/vehicle/truck_desktop/" + unique_id + ".sii",
                "description.txt", "manifest.sii", "mod_icon.jpg"}));

  // The dealer file names the brand token and includes the vehicle file by its path relative to
  // truck_dealer.
  EXPECT_EQ(zip.find("def/vehicle/truck_dealer/westernstar.sii")->data,
            "SiiNunit\n{\ntruck_dealer_sortiment : .zel.sort\n{\n"
            "    brand: \"@@brand_westernstar@@\"\n"
            "    showcase_vehicles[]: .zel.v01\n}\n}\n"
            "@include \"westernstar/" +
                unique_id + ".sii\"\n");
  // The same vehicle text is written both under the dealer's brand folder and as the desktop file.
  const std::string vehicle = build_truck_sii(preview.accessories);
  EXPECT_EQ(zip.find("def/vehicle/truck_dealer/westernstar/" + unique_id + ".sii")->data, vehicle);
  EXPECT_EQ(zip.find(desktop)->data, vehicle);
  EXPECT_EQ(zip.find("mod_icon.jpg")->data, std::string(icon_bytes.begin(), icon_bytes.end()));
  // The manifest's package name is derived from the same seconds as the unique id.
  EXPECT_EQ(zip.find("manifest.sii")->data,
            build_manifest_sii(package_name(seconds), "Ana \"A\"", "truck", "My Truck v1.2"));
  EXPECT_EQ(zip.find("description.txt")->data, build_description_txt("es", "ATS", "Ana \"A\""));
}

TEST(TruckMod, WaitsForAnotherGenerationInTheSameModFolder) {
  TempDir dir;
  const fs::path mod = dir.path() / "mod";
  fs::create_directories(mod);
  // Another program instance generating into this mod folder holds it for a while; its
  // temporary folder must not be touched until it lets go.
  auto other = lock_folder(mod, std::chrono::milliseconds(0));
  // A lock taken with zero patience succeeds at once here, because nothing else holds the folder.
  ASSERT_TRUE(other.has_value());
  write_text_file(mod / "temp_mod/other.sii", "the other generation's tree");
  // Held past the patience (ten seconds): the generation gives up and touches nothing.
  const auto busy =
      generate_truck_mod(western_star(), "mine", "a", mod / "mine.scs", std::nullopt, "en", "ETS2");
  // The lock is never released during this call, so generation gives up after its wait.
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(),
            "Otra ventana de Quillharbor está generando un mod en esta carpeta de mods; "
            "inténtalo de nuevo cuando termine");
  // The other holder's temporary tree is still intact, and no archive was written.
  EXPECT_EQ(read_text_file(mod / "temp_mod/other.sii"), "the other generation's tree");
  EXPECT_FALSE(fs::exists(mod / "mine.scs"));

  // Let go meanwhile: the generation waits for it, then goes on.
  std::atomic<bool> released{false};
  std::thread other_generation([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(read_text_file(mod / "temp_mod/other.sii"), "the other generation's tree");
    fs::remove_all(mod / "temp_mod");
    released = true;
    other = std::unexpected(std::error_code());
  });
  const auto result =
      generate_truck_mod(western_star(), "mine", "a", mod / "mine.scs", std::nullopt, "en", "ETS2");
  // Joined before the assertions, so the thread's own checks and the write to other are finished.
  other_generation.join();
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(released);
  const ZipListing zip = read_zip(mod / "mine.scs");
  ASSERT_TRUE(zip.readable) << zip.error;
  // The other holder's file never reaches this archive, because its tree was removed before the
  // lock was freed.
  EXPECT_EQ(zip.find("other.sii"), nullptr);
  EXPECT_EQ(result->logs.front(),
            "[INFO] Starting Construction v1.60.0: mine (Brand: WESTERN STAR)");
  // The other holder removed temp_mod before letting go, so this run finds no folder to clean.
  EXPECT_EQ(std::count(result->logs.begin(), result->logs.end(),
                       "[DEBUG] Cleaning existing temp directory..."),
            0);
}

TEST(TruckMod, DefaultsWithoutIconAndAStaleTemporaryFolder) {
  TempDir dir;
  const fs::path archive = dir.path() / "quill.scs";
  // A leftover tree from an earlier run sits where this run's temp_mod goes.
  write_text_file(dir.path() / "temp_mod/left/over.sii", "from a failed run");

  // The name is a space, a no-break space and an ideographic space. It trims to nothing, so the
  // default name "quill_truck" is used, and the empty preview brand falls back to "scania".
  const auto result = generate_truck_mod(VehiclePreview{}, " \u00a0\u3000", "", archive,
                                         std::nullopt, "en", "ETS2");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->accessories_count, 0u);
  // Ten lines: the full run's ten, less the icon line, plus one cleaning line.
  ASSERT_EQ(result->logs.size(), 10u);  // no icon line, one cleaning line
  EXPECT_EQ(result->logs[0], "[INFO] Starting Construction v1.60.0: quill_truck (Brand: scania)");
  // The stale folder is cleaned straight after the start line, before any directory is created.
  EXPECT_EQ(result->logs[1], "[DEBUG] Cleaning existing temp directory...");
  EXPECT_EQ(result->logs[2], "[DEBUG] Creating directory structure for brand: scania");
  EXPECT_EQ(std::count(result->logs.begin(), result->logs.end(), "[DEBUG] Writing mod icon..."), 0);

  const ZipListing zip = read_zip(archive);
  ASSERT_TRUE(zip.readable) << zip.error;
  EXPECT_EQ(zip.find("mod_icon.jpg"), nullptr);
  // Nothing from the stale tree reaches the archive.
  EXPECT_EQ(zip.find("left/over.sii"), nullptr);
  EXPECT_NE(zip.find("def/vehicle/truck_dealer/scania/"), nullptr);
  const std::string& desktop = entry_named_like(zip, "def/vehicle/truck_desktop/quill_truck_");
  // With no accessories, the vehicle file is what build_truck_sii makes from an empty list.
  EXPECT_EQ(zip.find(desktop)->data, build_truck_sii({}));
  EXPECT_NE(zip.find("manifest.sii")->data.find("    display_name: \"quill_truck\"\n"),
            std::string::npos);
  EXPECT_NE(zip.find("def/vehicle/truck_dealer/scania.sii")->data.find("\"@@brand_scania@@\""),
            std::string::npos);
}

TEST(TruckMod, UniqueIdKeepsALeadingBlankAsUnderscoreAndLowerCasesFully) {
  TempDir dir;
  VehiclePreview preview;
  preview.brand = "Ünimog Co";
  // A leading space, a dot and upper-case non-ASCII letters in the name. The brand has a space and
  // an umlaut.
  const auto result = generate_truck_mod(preview, " ÉL.Camión", "a", dir.path() / "x.scs",
                                         std::nullopt, "en", "ETS2");
  ASSERT_TRUE(result) << result.error();
  // The log keeps the name exactly as given, leading space included.
  EXPECT_EQ(result->logs[0], "[INFO] Starting Construction v1.60.0:  ÉL.Camión (Brand: Ünimog Co)");
  const ZipListing zip = read_zip(dir.path() / "x.scs");
  // In the id, the leading space and the dot become underscores and É becomes é. In the brand
  // folder, the space is dropped and Ü becomes ü.
  entry_named_like(zip, "def/vehicle/truck_desktop/_él_camión_");
  EXPECT_NE(zip.find("def/vehicle/truck_dealer/ünimogco.sii"), nullptr);
  EXPECT_NE(zip.find("manifest.sii")->data.find("display_name: \" ÉL.Camión\""), std::string::npos);
}

// Checks brand_token against a fixed table of folder names. Any name not in the table is returned
// as given, case included.
TEST(TruckMod, BrandToken) {
  struct Case {
    const char* folder;
    const char* token;
  };
  const std::vector<Case> cases = {
      {"scania", "@@brand_scania@@"},
      {"volvo", "@@brand_volvo@@"},
      {"volvo_fh", "@@brand_volvo@@"},
      {"mercedes-benz", "@@brand_mercedes@@"},
      {"SCANIA", "@@brand_scania@@"},
      {"man", "@@brand_man@@"},
      {"man_tgx", "man_tgx"},
      {"daf", "@@brand_daf@@"},
      {"daf_xf", "daf_xf"},
      {"intnational", "@@brand_international@@"},
      {"international", "international"},
      {"westernstar", "@@brand_westernstar@@"},
      {"mack", "@@brand_mack@@"},
      {"unknown", "unknown"},
      {"Unknown", "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(brand_token(c.folder), c.token) << c.folder;
}

TEST(TruckMod, RefusesModNamesThatLeaveTheModFolder) {
  TempDir dir;
  const fs::path mod = dir.path() / "mod";
  fs::create_directories(mod);
  // Path separators and NUL are refused. The length argument keeps the NUL inside the std::string.
  for (const std::string& name :
       {std::string("../../x"), std::string("a\\b"), std::string("a\0b", 3)}) {
    const auto result =
        generate_truck_mod(western_star(), name, "a", mod / "x.scs", std::nullopt, "es", "ETS2");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "El nombre del mod no puede contener \"/\", \"\\\" ni el carácter nulo");
  }
  // Quotes and control characters would break the dealer's include line.
  for (const std::string& name :
       {std::string("my \"best\" truck"), std::string("tab\tname"), std::string("bell\a"),
        std::string("del\x7f"), std::string("c1 \u0085")}) {
    // The name may hold non-printing bytes, so it is traced to tell the cases apart.
    SCOPED_TRACE(name);
    const auto result =
        generate_truck_mod(western_star(), name, "a", mod / "x.scs", std::nullopt, "es", "ETS2");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "El nombre del mod no puede contener comillas dobles (\") ni caracteres de control");
  }
  // No refused name leaves anything behind: the mod folder stays empty and the test folder holds
  // only it.
  EXPECT_TRUE(fs::is_empty(mod));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The brand names the dealer file, the brand folder and the folder in the dealer's include
// line, for trucks and trailers alike.
TEST(TruckMod, RefusesBrandsThatNameNoFile) {
  // The error tail shared by every brand refused for its characters. The brand is quoted at the
  // front of the message.
  const std::string holds =
      "\" no puede contener \"\\\", comillas dobles (\") ni caracteres de control";
  struct Case {
    std::string brand;
    std::optional<std::string> error;  // none: the mod is made
  };
  // Brands of white space alone are blank, and so are refused. An empty brand takes the default
  // instead, and inner spaces and non-ASCII letters are allowed.
  const std::vector<Case> cases = {
      {" ", "La marca del vehículo \" \" no puede estar en blanco"},
      {"   ", "La marca del vehículo \"   \" no puede estar en blanco"},
      {"a\\b", "La marca del vehículo \"a\\b" + holds},
      {"a\"b", "La marca del vehículo \"a\"b" + holds},
      {"tab\tb", "La marca del vehículo \"tab\tb" + holds},
      {std::string("a\0b", 3), "La marca del vehículo \"" + std::string("a\0b", 3) + holds},
      {"del\x7f", "La marca del vehículo \"del\x7f" + holds},
      {"c1 \u0085", "La marca del vehículo \"c1 \u0085" + holds},
      {"", std::nullopt},  // the default brand
      {" a b ", std::nullopt},
      {"Škoda", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.brand);
    // Trucks and trailers check the brand the same way, so each case runs through both generators
    // in a fresh folder.
    for (const auto generate : {generate_truck_mod, generate_trailer_mod}) {
      TempDir dir;
      const fs::path mod = dir.path() / "mod";
      fs::create_directories(mod);
      VehiclePreview preview = western_star();
      preview.brand = c.brand;
      const auto result = generate(preview, "m", "a", mod / "m.scs", std::nullopt, "es", "ETS2");
      if (!c.error) {
        EXPECT_TRUE(result) << result.error();
        continue;
      }
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.error);
      // A refused brand is caught before the temporary folder or the archive is made.
      EXPECT_TRUE(fs::is_empty(mod));  // no temporary folder, no archive
    }
  }
}

TEST(TruckMod, Failures) {
  TempDir dir;
  const auto preview = western_star();
  // The temporary folder cannot be created below a file.
  write_text_file(dir.path() / "file", "");
  // The archive's folder is a regular file, so temp_mod cannot be created beneath it, and the OS
  // error is reported with its number.
  const auto no_temp =
      generate_truck_mod(preview, "m", "a", dir.path() / "file/m.scs", std::nullopt, "es", "ETS2");
  ASSERT_FALSE(no_temp);
  EXPECT_EQ(no_temp.error(),
            "[ERROR] Could not create temp directory: Not a directory (os error 20)");

  // A file named like the temporary folder is not removed: it is in the way.
  write_text_file(dir.path() / "blocked/temp_mod", "not ours");
  // Here temp_mod already exists as a file. It is reported as an error rather than cleaned away as
  // a stale folder.
  const auto blocked = generate_truck_mod(preview, "m", "a", dir.path() / "blocked/m.scs",
                                          std::nullopt, "es", "ETS2");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(),
            "[ERROR] Could not create temp directory: Not a directory (os error 20)");
  EXPECT_EQ(read_text_file(dir.path() / "blocked/temp_mod"), "not ours");

  // A vehicle file name too long for the file system: the dealer offer is written by then.
  const auto long_name = generate_truck_mod(preview, std::string(300, 'n'), "a",
                                            dir.path() / "long.scs", std::nullopt, "es", "ETS2");
  ASSERT_FALSE(long_name);
  EXPECT_EQ(long_name.error(), "File name too long (os error 36)");
  // The dealer offer is written before the vehicle file that fails. A failed run leaves its
  // temporary tree in place and writes no archive.
  EXPECT_TRUE(fs::exists(dir.path() / "temp_mod/def/vehicle/truck_dealer/westernstar.sii"));
  EXPECT_FALSE(fs::exists(dir.path() / "long.scs"));

  // Packing fails when the archive's place is taken by a folder; the tree stays.
  fs::create_directories(dir.path() / "taken.scs/inside");
  // A folder already sits at the archive's path, so packing fails after the whole tree is written.
  const auto taken =
      generate_truck_mod(preview, "m", "a", dir.path() / "taken.scs", std::nullopt, "es", "ETS2");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "Is a directory (os error 21)");
  // The built tree stays, and the folder in the archive's way is not removed.
  EXPECT_TRUE(fs::exists(dir.path() / "temp_mod/manifest.sii"));
  EXPECT_TRUE(fs::exists(dir.path() / "taken.scs/inside"));
}

TEST(TruckMod, OutputPathReplacesBytesThatAreNotUtf8) {
  TempDir dir;
  // Two bytes that are not valid UTF-8 in the folder name.
  const fs::path folder = dir.path() / "mods\xff\xc3";
  fs::create_directories(folder);
  const auto result =
      generate_truck_mod(western_star(), "m", "a", folder / "m.scs", std::nullopt, "en", "ETS2");
  ASSERT_TRUE(result) << result.error();
  // In the reported path, each invalid byte becomes one U+FFFD.
  const std::string expected = dir.path().string() + "/mods\uFFFD\uFFFD/m.scs";
  EXPECT_EQ(result->output_path, expected);
  EXPECT_EQ(result->logs.back(), "[SUCCESS] Mod generated at: " + expected);
  // The archive is still written at the real, unreplaced path.
  EXPECT_TRUE(read_zip(folder / "m.scs").readable);
}

}  // namespace

}  // namespace qh
