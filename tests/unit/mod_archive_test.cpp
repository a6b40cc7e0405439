/*
 * Tests pack_mod_archive, which writes a folder tree into a ZIP archive, and dos_date_time, which
 * turns Unix seconds into DOS date and time fields. Archives are read back with read_zip and
 * checked entry by entry: stored method, Unix host system, file modes, one shared timestamp and
 * folder entries placed before their contents. Other cases check that a second pack replaces the
 * archive whole and that a failure leaves the earlier archive and no partial file behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "mod_generator/mod_archive.hpp"
#include "temp_home.hpp"
#include "zip_listing.hpp"

namespace qh {

namespace fs = std::filesystem;

namespace {

// The seconds are rounded down to even (31 becomes 30), because DOS time counts in two-second
// steps.
std::array<int, 6> utc_fields(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&time, &utc);
  return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
          utc.tm_hour,        utc.tm_min,     utc.tm_sec / 2 * 2};
}

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Lists names in sorted order, used to show that no temporary file remains beside the archive.
std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ModArchive, PacksTheTreeAsStoredUnixEntries) {
  TempDir dir;
  const fs::path tree = dir.path() / "temp_mod";
  write_text_file(tree / "manifest.sii", "SiiNunit\n{\n}");
  write_text_file(tree / "def/vehicle/truck_dealer/scania.sii", "offer\n");
  write_text_file(tree / "def/vehicle/truck_dealer/scania/x_1.sii", std::string(70000, 'z'));
  write_text_file(tree / "def/vehicle/truck_desktop/x_1.sii", "");
  fs::create_directories(tree / "empty");
  write_text_file(tree / "ñandú.txt", "\x01\xff\x00 binary");
  const fs::path archive = dir.path() / "mod" / "my_mod.scs";
  fs::create_directories(archive.parent_path());

  // The clock is read on both sides of the pack, so the archive time must equal one of the two
  // readings even if a second passes.
  const auto before = now_seconds();
  const auto packed = pack_mod_archive(tree, archive);
  const auto after = now_seconds();
  ASSERT_TRUE(packed) << packed.error();

  const ZipListing zip = read_zip(archive);
  ASSERT_TRUE(zip.readable) << zip.error;
  auto names = zip.names();
  // Every folder has its own entry, placed before anything inside it.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& name = names[i];
    // The search starts before the trailing '/', so a folder name finds its parent's slash:
    // "def/vehicle/" gives slash 3 and parent "def/". Top-level names have no such slash and are
    // skipped.
    const auto slash = name.rfind('/', name.size() - 2);
    if (slash == std::string::npos) continue;
    const auto parent = std::find(names.begin(), names.end(), name.substr(0, slash + 1));
    ASSERT_NE(parent, names.end()) << name;
    EXPECT_LT(parent - names.begin(), static_cast<std::ptrdiff_t>(i)) << name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "def/", "def/vehicle/", "def/vehicle/truck_dealer/",
                "def/vehicle/truck_dealer/scania.sii", "def/vehicle/truck_dealer/scania/",
                "def/vehicle/truck_dealer/scania/x_1.sii", "def/vehicle/truck_desktop/",
                "def/vehicle/truck_desktop/x_1.sii", "empty/", "manifest.sii", "ñandú.txt"}));

  const auto first_time = zip.entries.front().time;
  EXPECT_TRUE(first_time == utc_fields(before) || first_time == utc_fields(after));
  for (const auto& entry : zip.entries) {
    SCOPED_TRACE(entry.name);
    const bool folder = entry.name.ends_with('/');
    // Method 0 is stored, with no compression, and system 3 is Unix. Mode 040755 marks a folder
    // and 0100755 a regular file, both rwxr-xr-x.
    EXPECT_EQ(entry.method, 0);
    EXPECT_EQ(entry.system, 3);
    EXPECT_EQ(entry.mode, folder ? 040755u : 0100755u);
    // Every entry carries the same time as the first one.
    EXPECT_EQ(entry.time, first_time);
    if (folder) {
      EXPECT_EQ(entry.data, "");
    } else {
      EXPECT_EQ(entry.data, read_text_file(tree / entry.name));
    }
  }
  // Nothing but the archive is left beside it.
  EXPECT_EQ(files_in(archive.parent_path()), std::vector<std::string>{"my_mod.scs"});
}

TEST(ModArchive, ReplacesAnEarlierArchive) {
  TempDir dir;
  const fs::path archive = dir.path() / "a.scs";
  write_text_file(dir.path() / "one/first.txt", "1");
  write_text_file(dir.path() / "two/second.txt", "2");
  ASSERT_TRUE(pack_mod_archive(dir.path() / "one", archive));
  ASSERT_TRUE(pack_mod_archive(dir.path() / "two", archive));
  // Only the second tree's names remain, so the earlier archive is replaced whole, not added to.
  EXPECT_EQ(read_zip(archive).names(), std::vector<std::string>{"second.txt"});
}

TEST(ModArchive, AnEmptyFolderGivesAnEmptyArchive) {
  TempDir dir;
  fs::create_directories(dir.path() / "tree");
  ASSERT_TRUE(pack_mod_archive(dir.path() / "tree", dir.path() / "e.scs"));
  const ZipListing zip = read_zip(dir.path() / "e.scs");
  EXPECT_TRUE(zip.readable) << zip.error;
  EXPECT_TRUE(zip.entries.empty());
}

TEST(ModArchive, AFailureKeepsTheEarlierArchiveAndLeavesNoPartialOne) {
  TempDir dir;
  const fs::path mod = dir.path() / "mod";
  const fs::path archive = mod / "a.scs";
  write_text_file(archive, "earlier archive");
  write_text_file(dir.path() / "tree/good.txt", "x");
  // The dangling link makes reading fail partway through the tree.
  fs::create_symlink(dir.path() / "missing", dir.path() / "tree/unreadable.txt");

  const auto packed = pack_mod_archive(dir.path() / "tree", archive);
  ASSERT_FALSE(packed);
  // The error is the system message followed by its error code.
  EXPECT_EQ(packed.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(read_text_file(archive), "earlier archive");
  EXPECT_EQ(files_in(mod), std::vector<std::string>{"a.scs"});

  // A missing target folder and a missing tree both fail with the same system text.
  const auto no_folder = pack_mod_archive(dir.path() / "tree", dir.path() / "nowhere/a.scs");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), "No such file or directory (os error 2)");
  const auto no_tree = pack_mod_archive(dir.path() / "absent", archive);
  ASSERT_FALSE(no_tree);
  EXPECT_EQ(no_tree.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(files_in(mod), std::vector<std::string>{"a.scs"});
}

TEST(ModArchive, DosDateTime) {
  struct Case {
    std::int64_t seconds;
    DosDateTime expected;
  };
  // Earliest is 1980-01-01 00:00: year offset 0, month 1 in bits 5 to 8 and day 1 in bits 0 to 4.
  constexpr DosDateTime earliest{.time = 0, .date = (1 << 5) | 1};
  // Moments before 1980 or after 2107-12-31 23:59:59 fall back to earliest. 1709214331 gives hour
  // 13 shifted by 11, minute 45 shifted by 5 and 31/2=15. Its date is year 2024-1980=44 shifted by
  // 9, then month 2 and day 29. 127 is the largest year offset the seven year bits hold.
  const std::vector<Case> cases = {
      {0, earliest},
      {315532799, earliest},  // 1979-12-31 23:59:59
      {-86400, earliest},     // 1969-12-31
      {315532800, earliest},  // 1980-01-01 00:00:00 itself
      {1709214331,
       {.time = (13 << 11) | (45 << 5) | 15,
        .date = (44 << 9) | (2 << 5) | 29}},  // 2024-02-29 13:45:31
      {4354819199,
       {.time = (23 << 11) | (59 << 5) | 29,
        .date = (127 << 9) | (12 << 5) | 31}},  // 2107-12-31 23:59:59
      {4354819200, earliest},                   // 2108-01-01
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos_date_time(c.seconds), c.expected) << c.seconds;
  }
}

}  // namespace

}  // namespace qh
