#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/list_entry.hpp"

namespace qh {

// A last-write time at the file system's full range and resolution: the standard library's
// file clock holds only the years 1677 to 2262.
struct FolderTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;

  auto operator<=>(const FolderTime&) const = default;
};

// The folder's last-write time, links followed; nothing when its metadata cannot be read.
[[nodiscard]] std::optional<FolderTime> folder_write_time(const std::filesystem::path& folder);

// A list entry together with its folder and the last-write time read with it, which the sort
// orders by; both are dropped when the list is handed out.
struct FolderEntry {
  ListEntry entry;
  std::filesystem::path folder;
  std::optional<FolderTime> write_time;
};

// True when the path's metadata can be read, links followed: it exists as anything.
[[nodiscard]] bool metadata_readable(const std::filesystem::path& path);

// True for the name of one entry inside a folder: not empty, not "." or "..", no "/" and no
// NUL character. Anything else would make a joined path leave that folder.
[[nodiscard]] bool is_plain_folder_name(std::string_view name);

// The folders inside a folder, in the order the system lists them, each with its name as `id`
// and `name` and its last-write time, read once, as `time` and `write_time`. A folder that
// cannot be listed gives none.
[[nodiscard]] std::vector<FolderEntry> list_folder_entries(const std::filesystem::path& folder);

// A last-write time in local time as "%Y-%m-%d %H:%M"; "Desconocido" for none.
[[nodiscard]] std::string folder_time_text(const std::optional<FolderTime>& time);

// Newest `write_time` first; entries without one last; ties keep their order. The times are
// those read with the listing: a folder that changes meanwhile cannot make the order
// inconsistent, which the sort is not made for.
void sort_by_folder_time(std::vector<FolderEntry>& entries);

// The entries without their folders.
[[nodiscard]] std::vector<ListEntry> list_entries_of(std::vector<FolderEntry> entries);

}  // namespace qh
