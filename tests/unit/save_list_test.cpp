/*
 * Tests how save slots are listed. slot_name_from_info picks a display name from info.sii text,
 * and decode_byte_escapes turns the game's backslash-x escapes into UTF-8. list_saves lists one
 * profile's slot folders newest first, at most six, naming each from its info file when that
 * works. The fixture makes slot folders with a chosen write time and an optional info file under a
 * temporary home, with TZ set to UTC so times print as set.
 */
#include <map>

#include <gtest/gtest.h>

#include "editor/save_list.hpp"
#include "folder_times.hpp"
#include "temp_home.hpp"

namespace qh {

namespace {

namespace fs = std::filesystem;

// Only a line whose key is exactly name counts, after leading white space. The value is trimmed,
// then one pair of surrounding quotes is removed. An empty result is skipped, so the next name
// line is tried. A space before the colon, a longer key such as nameplate, or name after another
// key does not count. The value runs to the line end, colons included, and a trailing carriage
// return is dropped.
TEST(SlotNameFromInfo, FirstNonEmptyNameLine) {
  struct Case {
    std::string text;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"SiiNunit\n{\nsave_container : _nameless.1 {\n name: \"Road trip\"\n}\n}\n", "Road trip"},
      {" name: \"\"\n name: Road trip\n", "Road trip"},
      {"name: a:b\n", "a:b"},
      {"name:\"x\"\r\nname: y\r\n", "x"},
      {"\t name:  \" padded \" \t\r\n", " padded "},  // quotes go after the trim
      {" nameplate: X\n name : Y\n name: Z\n", "Z"},
      {"name:\nname:   \nname: \"\"\n", std::nullopt},
      {"  name: last line without end", "last line without end"},
      {"title: name: x\n", std::nullopt},
      {"", std::nullopt},
      // Non-ASCII letters arrive as the game's byte escapes.
      {" name: \"S\\xc3\\xa3o Paulo\"\n", "S\xc3\xa3o Paulo"},
  };
  // PrintToString shows the line ends and escapes of each text in the trace.
  for (const auto& [text, name] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(slot_name_from_info(text), name);
  }
}

// The cases show all-or-nothing decoding. Each backslash-x with two hex digits becomes one byte,
// but if the whole result is not valid UTF-8 the text comes back unchanged. That is why \x41 stays
// escaped beside a lone \xc5. Short or non-hex escapes stay as text, and a decoded \x5c gives a
// backslash that starts no new escape.
TEST(DecodeByteEscapes, OnlyEscapesThatGiveUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Wroc\\xc5\\x82aw",
       "Wroc\xc5\x82"
       "aw"},
      {"\\xC3\\xA3", "\xc3\xa3"},
      {"a\\x41\\x5cx", "aA\\x"},
      {"\\x4", "\\x4"},            // too short
      {"\\xg1 \\x", "\\xg1 \\x"},  // not hexadecimal
      {"\\\\x41", "\\A"},
      {"bad\\xff", "bad\\xff"},  // the decoded bytes would not be UTF-8
      {"\\xc5 \\x41", "\\xc5 \\x41"},
      {"plain", "plain"},
  };
  for (const auto& [text, decoded] : cases) {
    EXPECT_EQ(decode_byte_escapes(text), decoded) << text;
  }
}

class ListSavesTest : public ::testing::Test {
 protected:
  // Sets the folder's write time last, because writing info.sii inside it would change that time
  // again.
  fs::path add_slot(const std::string& name, std::chrono::sys_seconds moment,
                    std::optional<std::string> info = std::nullopt) {
    const auto slot = saves / name;
    fs::create_directories(slot);
    if (info) write_text_file(slot / "info.sii", *info);
    set_write_time(slot, moment);
    return slot;
  }
  // Lists the fixture profile with no custom path, so the game folder is found under the temporary
  // home.
  std::optional<std::vector<ListEntry>> list() {
    return list_saves(AppHandle{}, "ETS2", profile, std::nullopt);
  }
  std::vector<std::string> ids(const std::vector<ListEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.id);
    return result;
  }

  TempDataHome home;
  ScopedEnv zone{"TZ", "UTC0"};
  std::string profile = "4D79";
  fs::path saves = home.path() / "Euro Truck Simulator 2" / "profiles" / profile / "save";
};

// Eight slots on consecutive days, each even one with an info name. Only the six newest, 8 down to
// 3, come back, the odd ones named by their folder. The plain profile.sii file is not a slot.
TEST_F(ListSavesTest, SixNewestSlotsNamedFromTheirInfo) {
  const auto info = [](std::string_view name) {
    return "SiiNunit\n{\nsave_container : _nameless.1 {\n name: " + std::string(name) +
           "\n time: 1\n}\n\n}\n";
  };
  for (int slot = 1; slot <= 8; ++slot) {
    add_slot(std::to_string(slot), utc_time(2025, 2, slot, 8, 30),
             slot % 2 == 0 ? std::optional(info("Slot " + std::to_string(slot))) : std::nullopt);
  }
  write_text_file(saves / "profile.sii", "not a slot");

  const auto entries = list();
  ASSERT_TRUE(entries);
  EXPECT_EQ(*entries, (std::vector<ListEntry>{
                          {"8", "Slot 8", "2025-02-08 08:30"},
                          {"7", "7", "2025-02-07 08:30"},
                          {"6", "Slot 6", "2025-02-06 08:30"},
                          {"5", "5", "2025-02-05 08:30"},
                          {"4", "Slot 4", "2025-02-04 08:30"},
                          {"3", "3", "2025-02-03 08:30"},
                      }));
}

// Info that is not SII, names nothing, holds a name that is not UTF-8, or is a folder leaves the
// folder name, while escaped bytes in a name are decoded. All slots share one time, so names are
// compared through a map rather than by order.
TEST_F(ListSavesTest, InfoThatDoesNotDecodeOrNamesNothingKeepsTheFolderName) {
  const auto moment = utc_time(2025, 2, 1, 0, 0);
  add_slot("garbage", moment, "not an SII file");
  add_slot("nameless", moment, "SiiNunit\n{\n}\n");
  add_slot("not-utf8", moment, "SiiNunit\n name: \xff\n");
  add_slot("escaped", moment, "SiiNunit\n name: \"S\\xc3\\xa3o Paulo\"\n");
  fs::create_directories(saves / "folder-info" / "info.sii");  // no file to decode
  set_write_time(saves / "folder-info", moment);

  const auto entries = list();
  ASSERT_TRUE(entries);
  std::map<std::string, std::string> names;
  for (const auto& entry : *entries) names[entry.id] = entry.name;
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"escaped", "S\xc3\xa3o Paulo"},
                                                       {"folder-info", "folder-info"},
                                                       {"garbage", "garbage"},
                                                       {"nameless", "nameless"},
                                                       {"not-utf8", "not-utf8"}}));
}

TEST_F(ListSavesTest, InfoIsReadFromTheFolderWhateverItsName) {
  // A folder name that is not UTF-8 has the empty id, but its "info.sii" is still found.
  add_slot("caf\xe9", utc_time(2025, 2, 1, 0, 0), "SiiNunit\n name: Cafe\n");
  const auto entries = list();
  ASSERT_TRUE(entries);
  EXPECT_EQ(*entries, (std::vector<ListEntry>{{"", "Cafe", "2025-02-01 00:00"}}));
}

// Slots with equal times keep directory order after the newest one. That order depends on the file
// system, so the expected list is read from a directory_iterator over the same folder.
TEST_F(ListSavesTest, EqualTimesKeepTheListingOrder) {
  const auto moment = utc_time(2025, 2, 1, 0, 0);
  for (const char* name : {"a", "b", "c", "d"}) add_slot(name, moment);
  add_slot("newest", moment + std::chrono::minutes(1));
  std::vector<std::string> listing_order = {"newest"};
  for (const auto& entry : fs::directory_iterator(saves)) {
    if (entry.path().filename() != "newest") listing_order.push_back(entry.path().filename());
  }
  const auto entries = list();
  ASSERT_TRUE(entries);
  EXPECT_EQ(ids(*entries), listing_order);
}

// nullopt for a missing game or save folder, an empty vector for an empty save folder.
TEST_F(ListSavesTest, MissingSaveFolderGivesNothing) {
  EXPECT_EQ(list(), std::nullopt);  // no game folder
  fs::create_directories(saves.parent_path());
  EXPECT_EQ(list(), std::nullopt);  // a profile without "save"
  fs::create_directories(saves);
  EXPECT_EQ(list(), std::vector<ListEntry>{});

  // Profile ids that would lead out of the "profiles" folder are refused.
  add_slot("1", utc_time(2025, 2, 1, 0, 0));
  // This save folder sits where ".." would lead, so that id would find a slot if followed.
  // "4D79/../4D79" leads back to the real profile, which holds slot 1, and is still refused, so
  // ids are rejected as written, not after resolving.
  fs::create_directories(home.path() / "Euro Truck Simulator 2" / "save" / "x");
  for (const char* id : {"", ".", "..", "4D79/../4D79", "/"}) {
    EXPECT_EQ(list_saves(AppHandle{}, "ETS2", id, std::nullopt), std::nullopt) << id;
  }
}

}  // namespace

}  // namespace qh
