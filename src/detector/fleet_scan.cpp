#include "detector/fleet_scan.hpp"

#include <iterator>

#include "detector/player_vehicles.hpp"
#include "detector/trailer_detection.hpp"
#include "detector/truck_detection.hpp"
#include "parallel_parts.hpp"
#include "program_version.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// Both scans start from the player's vehicles: they are read once. They are independent of
// each other, so the trailers are scanned on a second thread while the trucks are (one after
// the other on a single CPU).
FleetResponse scan_fleet(const UnitLookup& save, const PlayerVehicles& player) {
  FleetResponse response;
  response.logs.push_back(join_text("Escaneando flota completa v", package_version, "+..."));
  TruckListResponse trucks;
  FleetResponse trailers;
  const LookupWithOwnBlocks trailer_lookup(save);
  run_alongside([&] { trailers = detect_trailers(trailer_lookup, player); },
                [&] { trucks = detect_trucks(save, player); });
  response.trucks = std::move(trucks.trucks);
  response.trailers = std::move(trailers.trailers);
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
