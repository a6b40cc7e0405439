/*
 * Tests find_game_dir. A custom path is taken whenever it exists; otherwise the known codes ETS2
 * and ATS fall back to their default folder under the data home, and any other code gets nothing.
 * The cases run against a TempDataHome and against ScopedEnv changes to HOME and XDG_DATA_HOME.
 */
#include <gtest/gtest.h>

#include "editor/game_folder.hpp"
#include "temp_home.hpp"

namespace qh {

namespace {

namespace fs = std::filesystem;

TEST(FindGameDir, CustomFolderFirstThenTheGamesDefault) {
  const TempDataHome home;
  const auto ets2 = home.path() / "Euro Truck Simulator 2";
  const auto ats = home.path() / "American Truck Simulator";
  fs::create_directories(ets2);
  fs::create_directories(ats);
  const TempDir other;
  const auto custom = other.path() / "my games";
  fs::create_directories(custom);
  write_text_file(other.path() / "a file", "x");

  struct Case {
    const char* game;
    std::optional<std::string> custom_path;
    std::optional<fs::path> found;
  };
  // Only existence is checked, so even a file is accepted as the custom path. An empty or vanished
  // custom path falls back to the default, and a lowercase code matches nothing.
  const std::vector<Case> cases = {
      {"ETS2", std::nullopt, ets2},
      {"ATS", std::nullopt, ats},
      {"ETS2", custom.string(), custom},  // used although the default exists too
      {"XYZ", custom.string(), custom},   // any game code with an existing custom folder
      {"ETS2", (other.path() / "a file").string(), other.path() / "a file"},
      {"ATS", (other.path() / "gone").string(), ats},  // a custom folder that went away
      {"ATS", "", ats},
      {"ets2", std::nullopt, std::nullopt},  // codes match exactly
      {"XYZ", (other.path() / "gone").string(), std::nullopt},
      {"", std::nullopt, std::nullopt},
      // A path holding a NUL cannot be read: the part before the NUL is never used.
      {"ETS2", custom.string() + std::string(1, '\0') + "x", ets2},
      {"XYZ", (other.path() / "a file").string() + std::string(1, '\0'), std::nullopt},
  };
  // Each case is traced with its code and custom path so a failing row can be told apart.
  for (const auto& [game, custom_path, found] : cases) {
    SCOPED_TRACE(testing::Message() << game << " " << custom_path.value_or("(none)"));
    EXPECT_EQ(find_game_dir(game, custom_path), found);
  }
}

TEST(FindGameDir, NoDefaultWithoutTheFolderOrTheDataHome) {
  const TempDataHome home;
  // This data home has no game folder, so there is no default to find.
  EXPECT_EQ(find_game_dir("ETS2", std::nullopt), std::nullopt);

  const TempDir user;
  fs::create_directories(user.path() / ".local/share/American Truck Simulator");
  // With XDG_DATA_HOME unset, the default is looked for under HOME/.local/share.
  const ScopedEnv data_home("XDG_DATA_HOME", std::nullopt);
  {
    const ScopedEnv user_home("HOME", user.path().string());
    EXPECT_EQ(find_game_dir("ATS", std::nullopt),
              user.path() / ".local/share/American Truck Simulator");
  }
  {
    // A relative XDG_DATA_HOME is ignored; the folder below HOME counts.
    const ScopedEnv user_home("HOME", user.path().string());
    const ScopedEnv relative("XDG_DATA_HOME", ".");
    fs::create_directories(user.path() / "American Truck Simulator");
    const auto working_folder = fs::current_path();
    // With the working folder at user, "." would lead to the game folder just made there. The
    // result still comes from HOME, which shows the relative value is not used.
    fs::current_path(user.path());
    EXPECT_EQ(find_game_dir("ATS", std::nullopt),
              user.path() / ".local/share/American Truck Simulator");
    // The working folder is restored so later tests are not affected.
    fs::current_path(working_folder);
  }
  const ScopedEnv user_home("HOME", std::nullopt);
  // Without HOME there is no default at all, yet an existing custom path still works.
  EXPECT_EQ(find_game_dir("ATS", std::nullopt), std::nullopt);
  EXPECT_EQ(find_game_dir("ATS", user.path().string()), user.path());
}

}  // namespace

}  // namespace qh
