/*
 * Lists a game's profile folders newest first, using a folder name as the display name when it
 * decodes as hexadecimal text to valid UTF-8; the id stays the folder name.
 */
#include "editor/profile_list.hpp"

#include "editor/folder_entries.hpp"
#include "editor/game_folder.hpp"
#include "editor/hex_text.hpp"
#include "utils/unicode.hpp"

namespace qh {

std::optional<std::vector<ListEntry>> list_profiles(std::string_view game,
                                                    const std::optional<std::string>& custom_path) {
  const auto game_dir = find_game_dir(game, custom_path);
  if (!game_dir) return std::nullopt;
  const auto profiles = *game_dir / "profiles";
  if (!metadata_readable(profiles)) return std::nullopt;
  auto entries = list_folder_entries(profiles);
  for (auto& [entry, folder, write_time] : entries) {
    // A folder name that does not decode keeps `name` equal to `id`, which is empty for a
    // non-UTF-8 folder name.
    if (auto name = decode_hex_text(entry.id); name && is_valid_utf8(*name)) {
      entry.name = std::move(*name);
    }
  }
  sort_by_folder_time(entries);
  return list_entries_of(std::move(entries));
}

}  // namespace qh
