#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "editor/list_entry.hpp"

namespace qh {

// A list entry together with its folder, which the sort reads; the folder is dropped when the
// list is handed out.
struct FolderEntry {
  ListEntry entry;
  std::filesystem::path folder;
};

// True when the path's metadata can be read, links followed: it exists as anything.
[[nodiscard]] bool metadata_readable(const std::filesystem::path& path);

// True for the name of one entry inside a folder: not empty, not "." or "..", no "/" and no
// NUL character. Anything else would make a joined path leave that folder.
[[nodiscard]] bool is_plain_folder_name(std::string_view name);

// The folders inside a folder, in the order the system lists them, each with its name as `id`
// and `name` and its last-write time as `time`. A folder that cannot be listed gives none.
[[nodiscard]] std::vector<FolderEntry> list_folder_entries(const std::filesystem::path& folder);

// The folder's last-write time in local time as "%Y-%m-%d %H:%M", or "Desconocido".
[[nodiscard]] std::string folder_time_text(const std::filesystem::path& folder);

// Newest folder first; folders whose time cannot be read last; ties keep their order.
// Each folder's time is read from the file system once per sort.
void sort_by_folder_time(std::vector<FolderEntry>& entries);

// The entries without their folders.
[[nodiscard]] std::vector<ListEntry> list_entries_of(std::vector<FolderEntry> entries);

}  // namespace qh
