#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "detector/fleet_records.hpp"
#include "detector/parallel_vehicles.hpp"
#include "detector/player_vehicles.hpp"
#include "detector/vehicle_accessories.hpp"
#include "utils/unit_index.hpp"

namespace qh {

// One trailer scan in three steps: the listed ids (the hooked ones added) with the scan's
// first logs, then each trailer read (`read` may run for different items on different threads
// at once), then the response in the list's order.
class TrailerScan {
 public:
  TrailerScan(const UnitLookup& save, const PlayerVehicles& player);
  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  void read(const UnitLookup& save, std::size_t item);
  [[nodiscard]] FleetResponse finish() &&;

 private:
  FleetResponse response_;
  std::vector<std::string> ids_;
  std::unordered_set<std::string_view> hooked_ids_;
  FoundVehicles<FleetTrailer> found_;
};

// The trailers the player unit lists plus the hooked ones, assigned first; `trucks` is empty.
[[nodiscard]] FleetResponse detect_trailers(const UnitLookup& save);
// The same with the player's vehicles already read from the save.
[[nodiscard]] FleetResponse detect_trailers(const UnitLookup& save, const PlayerVehicles& player);

// Brand and model, upper-cased, from the first accessory with an owned-trailer data path;
// ("UNKNOWN", "TRAILER") when there is none.
[[nodiscard]] BrandModel trailer_brand_model(const UnitLookup& save, std::string_view block);

}  // namespace qh
