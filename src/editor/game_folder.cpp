/*
 * Resolves a game's folder: a custom path wins when its metadata can be read, otherwise the
 * default folder for "ETS2" or "ATS" under the user's data home, which must exist as well.
 */
#include "editor/game_folder.hpp"

#include "editor/folder_entries.hpp"
#include "platform/known_folders.hpp"

namespace qh {

namespace {

std::optional<std::string_view> default_folder_name(std::string_view game) {
  if (game == "ETS2") return "Euro Truck Simulator 2";
  if (game == "ATS") return "American Truck Simulator";
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> find_game_dir(std::string_view game,
                                                   const std::optional<std::string>& custom_path) {
  // A custom path that does not exist falls through to the default folder instead of failing.
  if (custom_path && metadata_readable(*custom_path)) return std::filesystem::path(*custom_path);
  const auto folder_name = default_folder_name(game);
  // Any game name other than "ETS2" or "ATS" gives nothing unless the custom path was used.
  if (!folder_name) return std::nullopt;
  // The Linux builds of both games keep their folder in the user's data folder.
  const auto data_home = user_data_home();
  if (!data_home) return std::nullopt;
  auto folder = *data_home / *folder_name;
  if (!metadata_readable(folder)) return std::nullopt;
  return folder;
}

}  // namespace qh
