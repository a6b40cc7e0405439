#include "editor/folder_entries.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <ctime>
#include <optional>
#include <system_error>

#include "utils/files.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace fs = std::filesystem;

namespace {

// A last-write time at the file system's full range and resolution: the standard library's
// file clock holds only the years 1677 to 2262.
struct FolderTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;

  auto operator<=>(const FolderTime&) const = default;
};

std::optional<FolderTime> folder_write_time(const fs::path& folder) {
  struct stat status {};
  if (holds_nul(folder) || ::stat(folder.c_str(), &status) != 0) return std::nullopt;
  return FolderTime{.seconds = status.st_mtim.tv_sec, .nanoseconds = status.st_mtim.tv_nsec};
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error)) && !error;
}

}  // namespace

bool metadata_readable(const fs::path& path) {
  if (holds_nul(path)) return false;  // the system would read the path only up to the NUL
  std::error_code error;
  return fs::exists(fs::status(path, error)) && !error;
}

bool is_plain_folder_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string folder_time_text(const fs::path& folder) {
  const auto time = folder_write_time(folder);
  if (!time) return "Desconocido";
  const std::time_t since_epoch = time->seconds;
  // localtime_r need not look at TZ again; tzset makes a changed zone count.
  ::tzset();
  std::tm local{};
  if (::localtime_r(&since_epoch, &local) == nullptr) return "Desconocido";
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  if (length == 0) return "Desconocido";
  return std::string(text, length);
}

std::vector<FolderEntry> list_folder_entries(const fs::path& folder) {
  std::vector<FolderEntry> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const fs::path& path = it->path();
    if (!is_folder(path)) continue;
    std::string id = path.filename().string();
    if (!is_valid_utf8(id)) id.clear();
    std::string name = id;
    entries.push_back(
        {.entry = {.id = std::move(id), .name = std::move(name), .time = folder_time_text(path)},
         .folder = path});
  }
  return entries;
}

void sort_by_folder_time(std::vector<FolderEntry>& entries) {
  // Each folder's time is read once, before the sort: a time that changes between two
  // comparisons would give the sort an inconsistent order, which it is not made for.
  struct Keyed {
    std::optional<FolderTime> time;
    FolderEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (auto& entry : entries) {
    auto time = folder_write_time(entry.folder);
    keyed.push_back({.time = time, .entry = std::move(entry)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.time && b.time) return *a.time > *b.time;
    return a.time.has_value() && !b.time.has_value();
  });
  entries.clear();
  for (auto& item : keyed) entries.push_back(std::move(item.entry));
}

std::vector<ListEntry> list_entries_of(std::vector<FolderEntry> entries) {
  std::vector<ListEntry> list;
  list.reserve(entries.size());
  for (auto& entry : entries) list.push_back(std::move(entry.entry));
  return list;
}

}  // namespace qh
