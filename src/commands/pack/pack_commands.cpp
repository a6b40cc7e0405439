#include "commands/pack/pack_commands.hpp"

#include <algorithm>
#include <filesystem>

#include "commands/save_loading/load_save_text.hpp"
#include "dna/dna_capture.hpp"
#include "mod_generator/mod_name.hpp"
#include "mod_generator/trailer_mod.hpp"
#include "mod_generator/truck_mod.hpp"
#include "resources/resources.hpp"
#include "utils/files.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace fs = std::filesystem;

namespace {

// What both commands do around the capture: the save, the mod folder, the archive path
// and the icon; `capture` gives the vehicle, `generate` makes its mod.
template <class Capture, class Generate>
std::expected<PackResult, std::string> pack_vehicle(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, std::string_view mod_name, std::string_view author,
    const std::optional<std::string>& custom_path, std::string_view language,
    std::string_view not_detected, Capture&& capture, Generate&& generate) {
  // The name becomes the archive's file name: refuse one that would leave the mod folder
  // before any path is built from it.
  if (auto refused = mod_name_error(mod_name)) return std::unexpected(*refused);
  auto save = load_save_text(app, game, profile_id, save_id, custom_path);
  if (!save) return std::unexpected(save.error());
  const std::optional<VehiclePreview> preview = capture(save->text);
  if (!preview) return std::unexpected(std::string(not_detected));
  // The brand names folders of the mod: refuse one that names no file before the mod folder
  // is made.
  if (auto refused = brand_error(preview->brand)) return std::unexpected(*refused);

  const fs::path mod_folder = save->game_dir / "mod";
  if (auto made = ensure_folder_unless_present(mod_folder); !made) {
    return std::unexpected(os_error_text(made.error()));
  }
  const auto icon = game == "ATS" ? ats_mod_icon() : ets2_mod_icon();
  const fs::path archive = mod_folder / archive_file_name(mod_name);
  return generate(*preview, mod_name, author, archive, icon, language, game);
}

}  // namespace

std::string archive_file_name(std::string_view mod_name) {
  std::string name(mod_name);
  std::replace(name.begin(), name.end(), ' ', '_');
  return lower_case(name) + ".scs";
}

std::expected<PackResult, std::string> pack_truck(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, std::string_view truck_id, std::string_view mod_name,
    std::string_view author, const std::optional<std::string>& custom_path,
    std::string_view language, std::uint8_t engine_version) {
  return pack_vehicle(
      app, game, profile_id, save_id, mod_name, author, custom_path, language,
      "No se detectó el camión",
      [&](std::string_view text) { return capture_truck_dna(text, truck_id, engine_version); },
      generate_truck_mod);
}

std::expected<PackResult, std::string> pack_trailer(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, std::string_view trailer_id, std::string_view mod_name,
    std::string_view author, const std::optional<std::string>& custom_path,
    std::string_view language) {
  return pack_vehicle(
      app, game, profile_id, save_id, mod_name, author, custom_path, language,
      "No se detectó el trailer",
      [&](std::string_view text) { return capture_trailer_dna(text, trailer_id); },
      generate_trailer_mod);
}

}  // namespace qh
