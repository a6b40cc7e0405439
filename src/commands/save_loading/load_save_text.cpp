/*
 * The shared first step of save-reading commands. It resolves the game folder, checks both ids,
 * builds the game.sii path and decodes the file. Every failure becomes a Spanish user message, and
 * the game folder is returned together with the text so that callers can write beside it.
 */
#include "commands/save_loading/load_save_text.hpp"

#include "editor/folder_entries.hpp"
#include "editor/game_folder.hpp"
#include "save_decoder/decode_sii_file.hpp"

namespace qh {

std::expected<LoadedSave, std::string> load_save_text(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, const std::optional<std::string>& custom_path) {
  auto game_dir = find_game_dir(game, custom_path);
  if (!game_dir) return std::unexpected("No se encontró la ruta del juego");
  // One message covers both rejected ids and every decode failure except a file that kept changing
  // while it was read.
  const std::string decode_error = "Error al desencriptar el savegame";
  // Each id names one folder; anything else would lead the path out of the save tree.
  if (!is_plain_folder_name(profile_id) || !is_plain_folder_name(save_id)) {
    return std::unexpected(decode_error);
  }
  // For profile "abc" and slot "autosave" the path is <game>/profiles/abc/save/autosave/game.sii.
  const auto path = *game_dir / "profiles" / profile_id / "save" / save_id / "game.sii";
  auto text = decode_sii_file(app, path);
  if (!text) {
    // Only this failure gets its own message, because retrying after the game finishes saving can
    // succeed.
    if (text.error() == DecodeFailure::file_kept_changing) {
      return std::unexpected(
          "El savegame cambió mientras se leía; inténtalo de nuevo cuando el juego termine de "
          "guardarlo");
    }
    return std::unexpected(decode_error);
  }
  return LoadedSave{.game_dir = std::move(*game_dir), .text = std::move(*text)};
}

}  // namespace qh
