#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/unit_index.hpp"

namespace qh {

// The truck the player drives and the trailers hooked to the player's vehicles.
struct PlayerVehicles {
  std::vector<std::string> trailer_ids;  // in the order found, without duplicates
  std::optional<std::string> truck_id;

  bool operator==(const PlayerVehicles&) const = default;
};

// The headers the scan goes from one to the next of, in this order.
inline constexpr std::array<std::string_view, 2> player_vehicles_prefixes = {"player_vehicles :",
                                                                             "economy :"};

// Reads the "player_vehicles" units, and the "economy" unit when those name no truck.
[[nodiscard]] PlayerVehicles scan_player_vehicles(std::string_view text);
// The same over an index that marked `player_vehicles_prefixes`.
[[nodiscard]] PlayerVehicles scan_player_vehicles(const UnitIndex& index);

}  // namespace qh
