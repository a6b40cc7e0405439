/*
 * Entry points for the fleet views. Each one loads a slot's decoded game.sii through
 * load_save_text and passes on its error text unchanged. The text then goes to scan_fleet for
 * trucks and trailers, or to detect_trucks for the truck list.
 */
#include "commands/fleet/fleet_commands.hpp"

#include "commands/save_loading/load_save_text.hpp"
#include "detector/fleet_scan.hpp"
#include "detector/truck_detection.hpp"

namespace qh {

std::expected<FleetResponse, std::string> get_fleet(const AppHandle& app, std::string_view game,
                                                    std::string_view profile_id,
                                                    std::string_view save_id,
                                                    const std::optional<std::string>& custom_path) {
  const auto save = load_save_text(app, game, profile_id, save_id, custom_path);
  if (!save) return std::unexpected(save.error());
  // The scanner's result becomes the success value; this layer adds no error of its own after
  // loading.
  return scan_fleet(save->text);
}

std::expected<TruckListResponse, std::string> get_truck_list(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, const std::optional<std::string>& custom_path) {
  const auto save = load_save_text(app, game, profile_id, save_id, custom_path);
  if (!save) return std::unexpected(save.error());
  return detect_trucks(save->text);
}

}  // namespace qh
