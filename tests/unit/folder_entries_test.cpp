/*
 * Tests how save folders are listed, timed and ordered. list_folder_entries reads each subfolder
 * once, keeping its id, path and write time along with that time as local-time text.
 * sort_by_folder_time then orders by the stored write time: newest first, ties and unreadable
 * times in input order, unreadable times last. Folder times are set with the folder_times.hpp
 * helpers, and TZ is switched with ScopedEnv so the expected text is fixed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "editor/folder_entries.hpp"
#include "folder_times.hpp"
#include "temp_home.hpp"

namespace qh {

namespace {

namespace fs = std::filesystem;

// Collects ids in their listed order so tests can compare orders directly.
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
  // The folder whose name is not UTF-8 is listed with an empty id. The dangling link and the plain
  // file are left out, while the link to a folder counts.
  EXPECT_EQ(ids, (std::vector<std::string>{"", "elsewhere", "linked", "slot"}));

  // Every entry shows its id as its name, sits directly inside dir and has a readable time.
  for (const auto& [entry, folder, write_time] : list_folder_entries(dir.path())) {
    EXPECT_EQ(entry.name, entry.id);
    EXPECT_EQ(folder.parent_path(), dir.path());
    EXPECT_TRUE(write_time.has_value());
  }
  // A file or a path that does not exist lists nothing rather than failing.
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
  // Each case pairs a POSIX TZ string with a UTC moment and the expected local minute. Seconds are
  // dropped, not rounded, so 09:05:59 shows 09:05. "<-03>3" is three hours west of UTC, so 01:00
  // UTC on 1 July shows 22:00 on 30 June.
  const std::vector<Case> cases = {
      {"UTC0", utc_time(2025, 3, 7, 9, 5, 59), "2025-03-07 09:05"},
      // Central European time: one hour ahead in winter, two in summer.
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc_time(2025, 1, 15, 23, 30), "2025-01-16 00:30"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc_time(2025, 7, 1, 10, 0), "2025-07-01 12:00"},
      {"<-03>3", utc_time(2025, 7, 1, 1, 0), "2025-06-30 22:00"},
  };
  for (const auto& [zone, moment, text] : cases) {
    SCOPED_TRACE(zone);
    // The listing must follow the zone in force at call time, not one read earlier.
    const ScopedEnv time_zone("TZ", zone);
    set_write_time(folder, moment);
    EXPECT_EQ(folder_time_text(folder_write_time(folder)), text);
    ASSERT_EQ(list_folder_entries(dir.path()).size(), 1u);
    EXPECT_EQ(list_folder_entries(dir.path())[0].entry.time, text);
  }
  // An unreadable time is nullopt, and its text is the fixed "Desconocido".
  EXPECT_EQ(folder_write_time(dir.path() / "missing"), std::nullopt);
  EXPECT_EQ(folder_time_text(std::nullopt), "Desconocido");
}

TEST(FolderEntries, SortPutsNewestFirstAndUnreadableLast) {
  const TempDir dir;
  // Builds an entry by hand. Without a moment the folder is never created, so its write_time is
  // nullopt. With nullopt on an existing folder, it reads that folder's time without changing it.
  const auto make = [&](const char* name, std::optional<std::chrono::sys_seconds> moment) {
    const auto folder = dir.path() / name;
    if (moment) {
      fs::create_directories(folder);
      set_write_time(folder, *moment);
    }
    return FolderEntry{.entry = {.id = name, .name = name, .time = ""},
                       .folder = folder,
                       .write_time = folder_write_time(folder)};
  };
  const auto early = utc_time(2024, 1, 1, 0, 0);
  const auto late = utc_time(2024, 6, 1, 0, 0);
  std::vector<FolderEntry> entries = {
      make("gone-1", std::nullopt), make("early", early),
      make("tie-1", late),          make("gone-2", std::nullopt),
      make("tie-2", late),          make("latest", late + std::chrono::seconds(1)),
  };
  // Ties keep their input order (tie-1 before tie-2), and both unreadable entries come last in
  // input order, so the sort must be stable.
  sort_by_folder_time(entries);
  EXPECT_EQ(ids_of(entries),
            (std::vector<std::string>{"latest", "tie-1", "tie-2", "early", "gone-1", "gone-2"}));

  // The file system's resolution counts, not the minute shown.
  make("a", late);
  fs::create_directories(dir.path() / "b");
  // b is one microsecond newer than a. Both show the same minute, yet b must sort first.
  fs::last_write_time(dir.path() / "b",
                      fs::last_write_time(dir.path() / "a") + std::chrono::nanoseconds(1000));
  std::vector<FolderEntry> close = {make("a", std::nullopt), make("b", std::nullopt)};
  sort_by_folder_time(close);
  EXPECT_EQ(ids_of(close), (std::vector<std::string>{"b", "a"}));
}

TEST(FolderEntries, TimesAtTheFileSystemsFullRange) {
  // tmpfs keeps any 64-bit time; ext4 only 1901 to 2446.
  const ScopedEnv temporary_folder("TMPDIR", fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
  const TempDir dir;
  const ScopedEnv time_zone("TZ", "UTC0");
  struct Case {
    const char* name;
    std::int64_t seconds;
    const char* text;
  };
  // Times run from negative seconds to beyond 2038 and must both display and sort without
  // overflow.
  const std::vector<Case> cases = {
      {"windows-zero", -11644473600, "1601-01-01 00:00"},  // zero time of NTFS
      {"far-future", 10413792000, "2300-01-01 00:00"},
      {"today", 1797379200, "2026-12-16 00:00"},
  };
  for (const auto& [name, seconds, text] : cases) {
    fs::create_directories(dir.path() / name);
    if (!set_write_time_seconds(dir.path() / name, seconds)) {
      GTEST_SKIP() << "the temporary folder's file system cannot hold " << text;
    }
  }
  auto entries = list_folder_entries(dir.path());
  for (const auto& [name, seconds, text] : cases) {
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const FolderEntry& e) { return e.entry.id == name; });
    ASSERT_NE(entry, entries.end());
    EXPECT_EQ(entry->entry.time, text);
  }
  sort_by_folder_time(entries);
  // Newest first across the whole range, with the negative time last.
  EXPECT_EQ(ids_of(entries), (std::vector<std::string>{"far-future", "today", "windows-zero"}));
}

TEST(FolderEntries, ListingHoldsWhileTheTimesChange) {
  const TempDir dir;
  for (int i = 0; i < 300; ++i) fs::create_directories(dir.path() / std::to_string(i));
  // Another process touching the folders meanwhile, as the game does while it saves.
  std::atomic<bool> done{false};
  // Keeps rewriting all 300 times, spread pseudo-randomly over a 100000-second window, until done
  // is set.
  std::thread toucher([&] {
    for (std::int64_t tick = 0; !done; ++tick) {
      for (int i = 0; i < 300; ++i) {
        set_write_time_seconds(dir.path() / std::to_string(i),
                               1700000000 + (tick * 7919 + i * 104729) % 100000);
      }
    }
  });
  for (int round = 0; round < 30; ++round) {
    auto entries = list_folder_entries(dir.path());
    sort_by_folder_time(entries);
    ASSERT_EQ(entries.size(), 300u);
    // The order and the times shown come from one reading of each folder.
    for (std::size_t i = 1; i < entries.size(); ++i) {
      ASSERT_GE(entries[i - 1].write_time, entries[i].write_time);
      ASSERT_EQ(entries[i].entry.time, folder_time_text(entries[i].write_time));
    }
  }
  // The thread is stopped and joined before dir is destroyed under it.
  done = true;
  toucher.join();
}

TEST(FolderEntries, PlainFolderNames) {
  // Leading dots are fine unless the whole name is "." or "..". Empty names, separators, absolute
  // paths and an embedded NUL are refused.
  for (std::string_view name : {"1", "autosave", "4D79", "a b", ".hidden", "..x"}) {
    EXPECT_TRUE(is_plain_folder_name(name)) << name;
  }
  for (std::string_view name : std::initializer_list<std::string_view>{
           "", ".", "..", "../x", "a/b", "/etc", std::string_view("a\0b", 3)}) {
    EXPECT_FALSE(is_plain_folder_name(name)) << name;
  }
}

}  // namespace

}  // namespace qh
