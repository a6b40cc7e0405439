#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qh {

// The player's vehicles as the fleet scans find them and the replies write them: each with
// what the page lists it by, and the log lines of the scan that found them.

struct FleetTruck {
  std::string id;
  std::string brand;
  std::string model;
  std::string license_plate;
  bool is_assigned = false;

  bool operator==(const FleetTruck&) const = default;
};

struct TruckListResponse {
  std::vector<FleetTruck> trucks;
  std::vector<std::string> logs;
};

struct FleetTrailer {
  std::string id;
  std::string brand;
  std::string model;
  std::string license_plate;
  bool is_assigned = false;
  std::uint32_t axles = 0;
  std::string body_type;

  bool operator==(const FleetTrailer&) const = default;
};

struct FleetResponse {
  std::vector<FleetTruck> trucks;
  std::vector<FleetTrailer> trailers;
  std::vector<std::string> logs;
};

}  // namespace qh
