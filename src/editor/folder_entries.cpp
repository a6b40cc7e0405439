/*
 * Lists subfolders for the profile and save pickers together with their last-write times.
 * `list_folder_entries` reads each folder's time once with `stat` and keeps it beside the
 * formatted text, so `sort_by_folder_time` orders on the same values that are shown.
 * `list_entries_of` then drops the paths and times. Paths holding a NUL are refused before they
 * reach the system.
 */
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

bool is_folder(const fs::path& path) {
  std::error_code error;
  // `status` follows links; any error counts as "not a folder", so broken links and unreadable
  // entries are skipped.
  return fs::is_directory(fs::status(path, error)) && !error;
}

}  // namespace

std::optional<FolderTime> folder_write_time(const fs::path& folder) {
  struct stat status {};
  // `st_mtim` keeps the nanoseconds, and a path the system cannot stat gives nothing.
  if (holds_nul(folder) || ::stat(folder.c_str(), &status) != 0) return std::nullopt;
  return FolderTime{.seconds = status.st_mtim.tv_sec, .nanoseconds = status.st_mtim.tv_nsec};
}

bool metadata_readable(const fs::path& path) {
  if (holds_nul(path)) return false;  // the system would read the path only up to the NUL
  std::error_code error;
  return fs::exists(fs::status(path, error)) && !error;
}

bool is_plain_folder_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string folder_time_text(const std::optional<FolderTime>& time) {
  if (!time) return "Desconocido";
  const std::time_t since_epoch = time->seconds;
  // localtime_r need not look at TZ again; tzset makes a changed zone count.
  ::tzset();
  std::tm local{};
  // A time the conversion rejects is shown as unknown rather than as a wrong date.
  if (::localtime_r(&since_epoch, &local) == nullptr) return "Desconocido";
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  // `strftime` returns 0 when nothing was written, so the buffer is never read then.
  if (length == 0) return "Desconocido";
  return std::string(text, length);
}

std::vector<FolderEntry> list_folder_entries(const fs::path& folder) {
  std::vector<FolderEntry> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return entries;
  // An error while advancing ends the listing but keeps the entries already read.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const fs::path& path = it->path();
    if (!is_folder(path)) continue;
    std::string id = path.filename().string();
    // A name that is not UTF-8 leaves the entry listed, with its time, but with an empty id and
    // name.
    if (!is_valid_utf8(id)) id.clear();
    std::string name = id;
    auto write_time = folder_write_time(path);
    entries.push_back({.entry = {.id = std::move(id),
                                 .name = std::move(name),
                                 .time = folder_time_text(write_time)},
                       .folder = path,
                       .write_time = write_time});
  }
  return entries;
}

void sort_by_folder_time(std::vector<FolderEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    // Both times present: the newer comes first. Only `a` has one: `a` comes first. Otherwise the
    // result is false, so timeless entries tie and keep their order; times 5, none, 9 sort as 9,
    // 5, none.
    if (a.write_time && b.write_time) return *a.write_time > *b.write_time;
    return a.write_time.has_value() && !b.write_time.has_value();
  });
}

std::vector<ListEntry> list_entries_of(std::vector<FolderEntry> entries) {
  std::vector<ListEntry> list;
  list.reserve(entries.size());
  for (auto& entry : entries) list.push_back(std::move(entry.entry));
  return list;
}

}  // namespace qh
