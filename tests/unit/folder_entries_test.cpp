#include <gtest/gtest.h>

#include "editor/folder_entries.hpp"
#include "folder_times.hpp"
#include "temp_home.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ids_of(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> ids;
  for (const auto& entry : entries) ids.push_back(entry.entry.id);
  return ids;
}

TEST(FolderEntries, ListsOnlyFoldersLinksFollowed) {
  const TempDir dir;
  fs::create_directories(dir.path() / "slot");
  fs::create_directories(dir.path() / "elsewhere");
  write_text_file(dir.path() / "file.sii", "x");
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "linked");
  fs::create_symlink(dir.path() / "missing", dir.path() / "dangling");
  fs::create_directories(dir.path() / "caf\xe9");  // a name that is not UTF-8

  auto ids = ids_of(list_folder_entries(dir.path()));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"", "elsewhere", "linked", "slot"}));

  for (const auto& [entry, folder] : list_folder_entries(dir.path())) {
    EXPECT_EQ(entry.name, entry.id);
    EXPECT_EQ(folder.parent_path(), dir.path());
  }
  EXPECT_TRUE(list_folder_entries(dir.path() / "file.sii").empty());
  EXPECT_TRUE(list_folder_entries(dir.path() / "missing").empty());
}

TEST(FolderEntries, TimeIsLocalTimeWithDaylightSaving) {
  const TempDir dir;
  const auto folder = dir.path() / "slot";
  fs::create_directories(folder);
  struct Case {
    const char* zone;
    std::chrono::sys_seconds moment;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"UTC0", utc_time(2025, 3, 7, 9, 5, 59), "2025-03-07 09:05"},
      // Central European time: one hour ahead in winter, two in summer.
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc_time(2025, 1, 15, 23, 30), "2025-01-16 00:30"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc_time(2025, 7, 1, 10, 0), "2025-07-01 12:00"},
      {"<-03>3", utc_time(2025, 7, 1, 1, 0), "2025-06-30 22:00"},
  };
  for (const auto& [zone, moment, text] : cases) {
    SCOPED_TRACE(zone);
    const ScopedEnv time_zone("TZ", zone);
    set_write_time(folder, moment);
    EXPECT_EQ(folder_time_text(folder), text);
    ASSERT_EQ(list_folder_entries(dir.path()).size(), 1u);
    EXPECT_EQ(list_folder_entries(dir.path())[0].entry.time, text);
  }
  EXPECT_EQ(folder_time_text(dir.path() / "missing"), "Desconocido");
}

TEST(FolderEntries, SortPutsNewestFirstAndUnreadableLast) {
  const TempDir dir;
  const auto make = [&](const char* name, std::optional<std::chrono::sys_seconds> moment) {
    const auto folder = dir.path() / name;
    if (moment) {
      fs::create_directories(folder);
      set_write_time(folder, *moment);
    }
    return FolderEntry{.entry = {.id = name, .name = name, .time = ""}, .folder = folder};
  };
  const auto early = utc_time(2024, 1, 1, 0, 0);
  const auto late = utc_time(2024, 6, 1, 0, 0);
  std::vector<FolderEntry> entries = {
      make("gone-1", std::nullopt), make("early", early),
      make("tie-1", late),          make("gone-2", std::nullopt),
      make("tie-2", late),          make("latest", late + std::chrono::seconds(1)),
  };
  sort_by_folder_time(entries);
  EXPECT_EQ(ids_of(entries),
            (std::vector<std::string>{"latest", "tie-1", "tie-2", "early", "gone-1", "gone-2"}));

  // The file system's resolution counts, not the minute shown.
  std::vector<FolderEntry> close = {make("a", late), make("b", late)};
  fs::last_write_time(dir.path() / "b",
                      fs::last_write_time(dir.path() / "a") + std::chrono::nanoseconds(1000));
  sort_by_folder_time(close);
  EXPECT_EQ(ids_of(close), (std::vector<std::string>{"b", "a"}));
}

TEST(FolderEntries, PlainFolderNames) {
  for (std::string_view name : {"1", "autosave", "4D79", "a b", ".hidden", "..x"}) {
    EXPECT_TRUE(is_plain_folder_name(name)) << name;
  }
  for (std::string_view name : std::initializer_list<std::string_view>{
           "", ".", "..", "../x", "a/b", "/etc", std::string_view("a\0b", 3)}) {
    EXPECT_FALSE(is_plain_folder_name(name)) << name;
  }
}

}  // namespace
