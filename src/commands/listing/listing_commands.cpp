/*
 * Entry points that list a game's profiles and a profile's save slots. A failure from either
 * lister is replaced by a fixed Spanish message, so the underlying cause is not passed on.
 */
#include "commands/listing/listing_commands.hpp"

#include "editor/profile_list.hpp"
#include "editor/save_list.hpp"

namespace qh {

std::expected<std::vector<ListEntry>, std::string> get_profiles(
    const std::string& game, const std::optional<std::string>& custom_path) {
  auto profiles = list_profiles(game, custom_path);
  if (!profiles) return std::unexpected(std::string("No se pudieron listar los perfiles"));
  // Moves the list out of the result instead of copying it.
  return std::move(*profiles);
}

std::expected<std::vector<ListEntry>, std::string> get_saves(
    const AppHandle& app, const std::string& game, const std::string& profile_id,
    const std::optional<std::string>& custom_path) {
  auto saves = list_saves(app, game, profile_id, custom_path);
  if (!saves) return std::unexpected(std::string("No se pudieron listar las partidas"));
  return std::move(*saves);
}

}  // namespace qh
