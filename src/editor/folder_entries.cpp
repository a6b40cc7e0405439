#include "editor/folder_entries.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <system_error>

#include "utils/unicode.hpp"

namespace fs = std::filesystem;

namespace {

std::optional<fs::file_time_type> folder_write_time(const fs::path& folder) {
  std::error_code error;
  const auto time = fs::last_write_time(folder, error);
  if (error) return std::nullopt;
  return time;
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error)) && !error;
}

}  // namespace

bool metadata_readable(const fs::path& path) {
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
  const auto seconds =
      std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(*time));
  const std::time_t since_epoch = std::chrono::system_clock::to_time_t(seconds);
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
  std::stable_sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    const auto time_a = folder_write_time(a.folder);
    const auto time_b = folder_write_time(b.folder);
    if (time_a && time_b) return *time_a > *time_b;
    return time_a.has_value() && !time_b.has_value();
  });
}

std::vector<ListEntry> list_entries_of(std::vector<FolderEntry> entries) {
  std::vector<ListEntry> list;
  list.reserve(entries.size());
  for (auto& entry : entries) list.push_back(std::move(entry.entry));
  return list;
}
