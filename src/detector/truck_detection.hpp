#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "detector/fleet_records.hpp"
#include "detector/parallel_vehicles.hpp"
#include "detector/player_vehicles.hpp"
#include "detector/vehicle_accessories.hpp"
#include "utils/unit_index.hpp"

namespace qh {

// One truck scan in three steps: the listed ids with the scan's first logs, then each truck
// read (`read` may run for different items on different threads at once), then the response
// in the list's order.
class TruckScan {
 public:
  TruckScan(const UnitLookup& save, const PlayerVehicles& player);
  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  void read(const UnitLookup& save, std::size_t item);
  [[nodiscard]] TruckListResponse finish() &&;

 private:
  const PlayerVehicles& player_;
  TruckListResponse response_;
  std::vector<std::string> ids_;
  FoundVehicles<FleetTruck> found_;
};

// The player's trucks with plate, brand, model and the driven one first, and the scan's log.
[[nodiscard]] TruckListResponse detect_trucks(const UnitLookup& save);
// The same with the player's vehicles already read from the save.
[[nodiscard]] TruckListResponse detect_trucks(const UnitLookup& save, const PlayerVehicles& player);
[[nodiscard]] TruckListResponse detect_trucks(std::string_view text);

// A vehicle unit's plate without its "|" suffix and markup tags; "---" when there is none.
[[nodiscard]] std::string read_license_plate(std::string_view block);

// Brand and model, upper-cased, from the first accessory with a truck data path;
// ("UNKNOWN", "CUSTOM") when there is none.
[[nodiscard]] BrandModel truck_brand_model(const UnitLookup& save, std::string_view block);

}  // namespace qh
