/*
 * Entry points that capture one truck's or one trailer's DNA from a save slot. Each loads the slot
 * through load_save_text and passes its errors on unchanged. The decoded text then goes to the
 * matching capture function, and engine_version is used only for trucks.
 */
#include "commands/preview/preview_commands.hpp"

#include "commands/save_loading/load_save_text.hpp"
#include "dna/dna_capture.hpp"

namespace qh {

std::expected<VehiclePreview, std::string> get_truck_preview(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, std::string_view truck_id,
    const std::optional<std::string>& custom_path, std::uint8_t engine_version) {
  const auto save = load_save_text(app, game, profile_id, save_id, custom_path);
  if (!save) return std::unexpected(save.error());
  auto preview = capture_truck_dna(save->text, truck_id, engine_version);
  // A capture that finds nothing gets a fixed message, which is distinct from the loading errors
  // above.
  if (!preview) return std::unexpected("No se pudo obtener el ADN del camión");
  return std::move(*preview);
}

std::expected<VehiclePreview, std::string> get_trailer_preview(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, std::string_view trailer_id,
    const std::optional<std::string>& custom_path) {
  const auto save = load_save_text(app, game, profile_id, save_id, custom_path);
  if (!save) return std::unexpected(save.error());
  auto preview = capture_trailer_dna(save->text, trailer_id);
  if (!preview) return std::unexpected("No se pudo obtener el ADN del trailer");
  return std::move(*preview);
}

}  // namespace qh
