#include "detector/fleet_scan.hpp"

#include <iterator>

#include "detector/trailer_detection.hpp"
#include "detector/truck_detection.hpp"
#include "program_version.hpp"
#include "utils/text_join.hpp"

namespace qh {

FleetResponse scan_fleet(const UnitLookup& save) {
  FleetResponse response;
  response.logs.push_back(join_text("Escaneando flota completa v", package_version, "+..."));
  // Both scans start from the player's vehicles: read them once.
  const PlayerVehicles player = scan_player_vehicles(save.text());
  TruckListResponse trucks = detect_trucks(save, player);
  FleetResponse trailers = detect_trailers(save, player);
  response.trucks = std::move(trucks.trucks);
  response.trailers = std::move(trailers.trailers);
  for (auto* logs : {&trucks.logs, &trailers.logs}) {
    std::move(logs->begin(), logs->end(), std::back_inserter(response.logs));
  }
  return response;
}

FleetResponse scan_fleet(std::string_view text) { return scan_fleet(UnitIndex(text)); }

}  // namespace qh
