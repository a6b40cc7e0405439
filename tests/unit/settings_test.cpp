/*
 * Tests reading and writing the application settings file. get_settings reads settings.json from
 * the data folder and falls back to defaults on any fault. The deserializers report exact error
 * texts. save_settings writes the file whole, reports OS errors and leaves no temporary file
 * behind. Each test uses its own TempDataHome, and one lowers the process file-size limit to make
 * a write fail.
 */
#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

#include "commands/settings/app_settings.hpp"
#include "commands/settings/settings_commands.hpp"
#include "nested_json.hpp"
#include "temp_home.hpp"

namespace qh {

namespace {

// The defaults differ from an accepted empty object only in engine_version 2. A file that is read
// keeps null for every field it leaves out.
const std::string defaults_json =
    R"({"ats_path":null,"ets2_path":null,"language":null,"default_author":null,"engine_version":2})";
const std::string all_null_json =
    R"({"ats_path":null,"ets2_path":null,"language":null,"default_author":null,"engine_version":null})";

// Results compare as serialized text, which also checks field order and how null is written.
std::string settings_json(const AppSettings& settings) {
  std::string out;
  serialize_app_settings(settings, out);
  return out;
}

struct FileCase {
  const char* name;
  std::string file;
  std::string expected;  // what get_settings answers, as JSON
};

// Accepted: an object with known fields, unknown keys of any shape (even repeated), an array of
// exactly five values in field order, and white space around the value. Everything else gives the
// defaults rather than an error: a byte-order mark, a trailing comma, a second value, bytes after
// a NUL, an engine version outside 0 to 255 or not a plain integer, a wrong type, a repeated known
// field, non-UTF-8 text, or nesting past 64 levels.
TEST(GetSettings, ReadsTheFileOrFallsBackToDefaults) {
  const std::vector<FileCase> cases = {
      {"empty object", "{}", all_null_json},
      {"one field and an unknown key", R"({"language":"pt","theme":{"a":[1,2]}})",
       R"({"ats_path":null,"ets2_path":null,"language":"pt","default_author":null,"engine_version":null})"},
      {"array of five", R"(["a",null,"es","Ana",7])",
       R"({"ats_path":"a","ets2_path":null,"language":"es","default_author":"Ana","engine_version":7})"},
      {"white space around", " \t\r\n{\"engine_version\":0}\n ",
       R"({"ats_path":null,"ets2_path":null,"language":null,"default_author":null,"engine_version":0})"},
      {"array of four", R"(["a",null,"es","Ana"])", defaults_json},
      {"array of six", R"(["a",null,"es","Ana",7,8])", defaults_json},
      {"byte-order mark", "\xEF\xBB\xBF{}", defaults_json},
      {"trailing comma", R"({"language":"pt",})", defaults_json},
      {"second value", R"({} {})", defaults_json},
      {"NUL byte after the value", std::string("{\"language\":\"es\"}\0garbage", 25),
       defaults_json},
      {"engine version too large", R"({"engine_version":300})", defaults_json},
      {"engine version with fraction", R"({"engine_version":2.5})", defaults_json},
      {"engine version with exponent", R"({"engine_version":2e0})", defaults_json},
      {"engine version negative", R"({"engine_version":-1})", defaults_json},
      {"language a number", R"({"language":5})", defaults_json},
      {"duplicate field", R"({"ats_path":"a","ats_path":"b"})", defaults_json},
      {"duplicate unknown key is fine", R"({"x":1,"x":2,"language":"es"})",
       R"({"ats_path":null,"ets2_path":null,"language":"es","default_author":null,"engine_version":null})"},
      {"a bare string", R"("settings")", defaults_json},
      {"empty file", "", defaults_json},
      {"not UTF-8", "{\"language\":\"\xff\"}", defaults_json},
      // The top-level object is the first of 64 levels, the most that is read.
      {"64 levels, then a field", "{\"theme\":" + nested_arrays(63) + ",\"language\":\"pt\"}",
       R"({"ats_path":null,"ets2_path":null,"language":"pt","default_author":null,"engine_version":null})"},
      {"65 levels, then a field", "{\"theme\":" + nested_arrays(64) + ",\"language\":\"pt\"}",
       defaults_json},
      {"arrays 100,000 deep, then a field",
       "{\"theme\":" + nested_arrays(100'000) + ",\"language\":\"pt\"}", defaults_json},
      {"objects 100,000 deep, then a field",
       "{\"theme\":" + nested_objects(100'000) + ",\"language\":\"pt\"}", defaults_json},
  };
  // A fresh data home per case keeps one case's file from being read by the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataHome home;
    write_text_file(home.app_data() / "settings.json", c.file);
    EXPECT_EQ(settings_json(get_settings(AppHandle{})), c.expected);
  }
}

TEST(GetSettings, NoFileGivesDefaults) {
  TempDataHome home;
  EXPECT_EQ(settings_json(get_settings(AppHandle{})), defaults_json);
}

// With neither XDG_DATA_HOME nor HOME set, no data folder can be found. Reading still gives the
// defaults, while saving returns an error with a non-empty text.
TEST(GetSettings, UnknownDataFolderGivesDefaultsAndSaveFails) {
  ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(settings_json(get_settings(AppHandle{})), defaults_json);
  const auto saved = save_settings(AppHandle{}, AppSettings{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_FALSE(saved.error().empty());
}

// The texts follow the pattern invalid type, length or value, then what was expected. Four array
// elements are too few for the five fields and six too many. A non-integer or out-of-range
// engine_version fails as u8.
TEST(DeserializeSettingsValue, ErrorTexts) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json(7), "invalid type: integer `7`, expected struct AppSettings"},
      {Json(true), "invalid type: boolean `true`, expected struct AppSettings"},
      {Json::parse(R"(["a","b","c","d"])"),
       "invalid length 4, expected struct AppSettings with 5 elements"},
      {Json::parse(R"(["a","b","c","d",1,2])"),
       "invalid length 6, expected fewer elements in array"},
      {Json::parse(R"({"language":5})"), "invalid type: integer `5`, expected a string"},
      {Json::parse(R"({"engine_version":300})"), "invalid value: integer `300`, expected u8"},
      {Json::parse(R"({"engine_version":-1})"), "invalid value: integer `-1`, expected u8"},
      {Json::parse(R"({"engine_version":"2"})"), "invalid type: string \"2\", expected u8"},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value.dump());
    const auto read = deserialize_app_settings_value(value);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), expected);
  }
  // The repeated field is checked on raw text through deserialize_app_settings, not on an already
  // parsed value.
  const auto duplicate = deserialize_app_settings(R"({"language":"a","language":"b"})");
  ASSERT_FALSE(duplicate.has_value());
  EXPECT_EQ(duplicate.error(), "duplicate field `language`");
}

// The file is compact JSON with every field, null for unset ones, and backslashes and quotes
// escaped. Reading it back gives equal settings. The second, shorter save must leave no bytes of
// the first, and the folder ends up holding only settings.json.
TEST(SaveSettings, CreatesTheFolderAndReplacesTheFileWhole) {
  TempDataHome home;
  AppSettings settings;
  settings.ets2_path = R"(C:\Users\Ana\Documents\Euro Truck Simulator 2)";
  settings.language = "es";
  settings.default_author = "Zoë \"Z\"";
  ASSERT_TRUE(save_settings(AppHandle{}, settings).has_value());
  const auto file = home.app_data() / "settings.json";
  EXPECT_EQ(read_text_file(file),
            R"({"ats_path":null,"ets2_path":"C:\\Users\\Ana\\Documents\\Euro Truck Simulator 2",)"
            R"("language":"es","default_author":"Zoë \"Z\"","engine_version":null})");
  EXPECT_EQ(get_settings(AppHandle{}), settings);  // engine version stays null, not 2

  AppSettings shorter;
  shorter.language = "pt";
  ASSERT_TRUE(save_settings(AppHandle{}, shorter).has_value());
  EXPECT_EQ(get_settings(AppHandle{}), shorter);
  // Nothing but the settings file is left in the folder (no temporary files).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.app_data()),
                          std::filesystem::directory_iterator()),
            1);
}

// The save fails with an OS error code in its text. The folder in the way and its content are
// untouched, and it stays the only entry in the data folder.
TEST(SaveSettings, AFailedReplaceIsReportedAndLeavesNoTemporaryFile) {
  TempDataHome home;
  // A folder standing where the file should be cannot be replaced by a file.
  std::filesystem::create_directories(home.app_data() / "settings.json" / "keep");
  const auto saved = save_settings(AppHandle{}, AppSettings{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_NE(saved.error().find("(os error "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(home.app_data() / "settings.json" / "keep"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.app_data()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(SaveSettings, AFailedWriteKeepsThePreviousFile) {
  TempDataHome home;
  AppSettings first;
  first.language = "es";
  ASSERT_TRUE(save_settings(AppHandle{}, first).has_value());
  // Files may grow to 16 bytes only, so the new record cannot be written out.
  rlimit old_limit{};
  // The old limit is kept so it can be restored. SIGXFSZ is ignored so that going past the limit
  // makes the write fail instead of ending the test process.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  AppSettings second;
  second.language = "pt";
  // The limit and handler are put back right after this call, before any assertion, since a
  // failing ASSERT returns early and would leave them changed for later tests.
  const auto saved = save_settings(AppHandle{}, second);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(saved.has_value());
  EXPECT_NE(saved.error().find("(os error "), std::string::npos);
  // The first settings still read back and only one file remains, so a failed write neither
  // damages the old file nor leaves its temporary file.
  EXPECT_EQ(get_settings(AppHandle{}), first);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.app_data()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace

}  // namespace qh
