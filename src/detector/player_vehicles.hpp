#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// The truck the player drives and the trailers hooked to the player's vehicles.
struct PlayerVehicles {
  std::vector<std::string> trailer_ids;  // in the order found, without duplicates
  std::optional<std::string> truck_id;

  bool operator==(const PlayerVehicles&) const = default;
};

// Reads the "player_vehicles" units, and the "economy" unit when those name no truck.
[[nodiscard]] PlayerVehicles scan_player_vehicles(std::string_view text);

}  // namespace qh
