/*
 * Tests decode_hex_text and list_profiles. Profile folder names are shown decoded from hex when
 * that works, profiles come newest first by folder write time, and missing folders are told apart
 * from an empty one. The fixture builds profile folders under a temporary data home, with TZ
 * forced to UTC so the listed times match the ones set.
 */
#include <gtest/gtest.h>

#include "editor/hex_text.hpp"
#include "editor/profile_list.hpp"
#include "folder_times.hpp"
#include "temp_home.hpp"

namespace qh {

namespace {

namespace fs = std::filesystem;

// Two digits make one byte, in either case. An empty string decodes to an empty string, while odd
// length, a non-hex digit or a space gives nullopt.
TEST(DecodeHexText, PairsOfDigitsInEitherCase) {
  EXPECT_EQ(decode_hex_text("4D79"), "My");
  EXPECT_EQ(decode_hex_text("4d79"), "My");
  EXPECT_EQ(decode_hex_text("00ff"), std::string("\0\xff", 2));
  EXPECT_EQ(decode_hex_text(""), "");
  EXPECT_EQ(decode_hex_text("abc"), std::nullopt);
  EXPECT_EQ(decode_hex_text("4G"), std::nullopt);
  EXPECT_EQ(decode_hex_text("4 79"), std::nullopt);
}

class ListProfilesTest : public ::testing::Test {
 protected:
  // Each profile is a folder holding a save subfolder, dated at noon on the given day, so the day
  // alone sets its place in the list.
  void add_profile(const std::string& folder, int day) {
    fs::create_directories(profiles / folder / "save");
    set_write_time(profiles / folder, utc_time(2025, 1, day, 12, 0));
  }

  TempDataHome home;
  // Forcing UTC makes the formatted times equal the ones set, whatever zone the machine uses.
  ScopedEnv zone{"TZ", "UTC0"};
  fs::path game = home.path() / "Euro Truck Simulator 2";
  fs::path profiles = game / "profiles";
};

// Names that don't decode to text keep the folder name: odd-length "abc", and "ff", whose single
// byte is not valid UTF-8. The file named 4142 is left out because only folders are profiles.
TEST_F(ListProfilesTest, NamesFromHexNewestFirst) {
  add_profile("4D79", 3);
  add_profile("4d6f", 5);
  add_profile("abc", 4);
  add_profile("ff", 1);
  add_profile("4D65726361646F73436F766972616E", 2);
  add_profile("C3A36F", 6);
  write_text_file(profiles / "4142", "a file, not a profile");

  const auto list = list_profiles("ETS2", std::nullopt);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<ListEntry>{
                       {"C3A36F", "\xc3\xa3o", "2025-01-06 12:00"},
                       {"4d6f", "Mo", "2025-01-05 12:00"},
                       {"abc", "abc", "2025-01-04 12:00"},
                       {"4D79", "My", "2025-01-03 12:00"},
                       {"4D65726361646F73436F766972616E", "MercadosCoviran", "2025-01-02 12:00"},
                       {"ff", "ff", "2025-01-01 12:00"},
                   }));
}

// nullopt means there is nothing to list; an existing but empty profiles folder gives an empty
// vector instead.
TEST_F(ListProfilesTest, MissingFoldersGiveNothingAnEmptyFolderNoEntries) {
  EXPECT_EQ(list_profiles("ETS2", std::nullopt), std::nullopt);  // no game folder
  fs::create_directories(game);
  EXPECT_EQ(list_profiles("ETS2", std::nullopt), std::nullopt);  // no "profiles"
  fs::create_directories(profiles);
  EXPECT_EQ(list_profiles("ETS2", std::nullopt), std::vector<ListEntry>{});

  // A custom path naming a file is the game folder, and holds no "profiles".
  write_text_file(home.path() / "game.txt", "x");
  EXPECT_EQ(list_profiles("ETS2", (home.path() / "game.txt").string()), std::nullopt);
}

}  // namespace

}  // namespace qh
