#pragma once

#include <string_view>

#include "detector/fleet_records.hpp"
#include "detector/player_vehicles.hpp"
#include "detector/vehicle_accessories.hpp"
#include "utils/unit_index.hpp"

namespace qh {

// The trailers the player unit lists plus the hooked ones, assigned first; `trucks` is empty.
[[nodiscard]] FleetResponse detect_trailers(const UnitLookup& save);
// The same with the player's vehicles already read from the save.
[[nodiscard]] FleetResponse detect_trailers(const UnitLookup& save, const PlayerVehicles& player);

// Brand and model, upper-cased, from the first accessory with an owned-trailer data path;
// ("UNKNOWN", "TRAILER") when there is none.
[[nodiscard]] BrandModel trailer_brand_model(const UnitLookup& save, std::string_view block);

}  // namespace qh
