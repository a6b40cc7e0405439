#include "detector/fleet_scan.hpp"

#include <iterator>

#include "detector/player_vehicles.hpp"
#include "detector/trailer_detection.hpp"
#include "detector/truck_detection.hpp"
#include "program_version.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// Both scans start from the player's vehicles: they are read once. Their vehicles are read in
// one job, the trucks' items first, so that the workers share out the whole fleet.
FleetResponse scan_fleet(const UnitLookup& save, const PlayerVehicles& player) {
  FleetResponse response;
  response.logs.push_back(join_text("Escaneando flota completa v", package_version, "+..."));
  TruckScan truck_scan(save, player);
  TrailerScan trailer_scan(save, player);
  const std::size_t truck_count = truck_scan.size();
  for_each_vehicle_in_parallel(save, truck_count + trailer_scan.size(),
                               [&](const UnitLookup& lookup, std::size_t item) {
                                 if (item < truck_count) {
                                   truck_scan.read(lookup, item);
                                 } else {
                                   trailer_scan.read(lookup, item - truck_count);
                                 }
                               });
  TruckListResponse trucks = std::move(truck_scan).finish();
  FleetResponse trailers = std::move(trailer_scan).finish();
  response.trucks = std::move(trucks.trucks);
  response.trailers = std::move(trailers.trailers);
  response.logs.reserve(response.logs.size() + trucks.logs.size() + trailers.logs.size());
  for (auto* logs : {&trucks.logs, &trailers.logs}) {
    std::move(logs->begin(), logs->end(), std::back_inserter(response.logs));
  }
  return response;
}

}  // namespace

FleetResponse scan_fleet(const UnitLookup& save) {
  return scan_fleet(save, scan_player_vehicles(save.text()));
}

FleetResponse scan_fleet(std::string_view text) {
  // The pass that indexes the units marks the player's headers too.
  const UnitIndex index(text, player_vehicles_prefixes);
  return scan_fleet(index, scan_player_vehicles(index));
}

}  // namespace qh
