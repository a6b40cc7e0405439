#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "utils/unit_index.hpp"

namespace qh {

// The vehicles of a scan's list with the log line that reports each: put in any order, one
// item per call and from several threads at once, and taken in the list's order.
template <class Vehicle>
class FoundVehicles {
 public:
  void resize(std::size_t count) { found_.resize(count); }
  void put(std::size_t item, Vehicle vehicle, std::string log) {
    found_[item] = Found{std::move(vehicle), std::move(log)};
  }
  // Appends the vehicles found to `vehicles` and their logs to `logs`.
  void take(std::vector<Vehicle>& vehicles, std::vector<std::string>& logs) {
    vehicles.reserve(vehicles.size() + found_.size());
    logs.reserve(logs.size() + found_.size());
    for (auto& found : found_) {
      if (!found) continue;
      logs.push_back(std::move(found->log));
      vehicles.push_back(std::move(found->vehicle));
    }
    found_.clear();
  }

 private:
  struct Found {
    Vehicle vehicle;
    std::string log;
  };
  std::vector<std::optional<Found>> found_;
};

// Calls read(lookup, item) for every item in [0, count), on several workers side by side when
// there are enough items: each vehicle of a fleet costs a few lookups, most of them waits for
// memory. The calling thread reads through `save`, every other worker through a lookup with
// blocks of its own over it, so `save.find` is called from several threads at once. Each item
// is read once; `read` must write nothing that another item's read writes.
void for_each_vehicle_in_parallel(const UnitLookup& save, std::size_t count,
                                  const std::function<void(const UnitLookup&, std::size_t)>& read);

// Reads every vehicle of the scan (`size()` items, `read(lookup, item)` each) and answers what
// the scan then finishes.
template <class Scan>
[[nodiscard]] auto read_every_vehicle(const UnitLookup& save, Scan& scan) {
  for_each_vehicle_in_parallel(save, scan.size(), [&](const UnitLookup& lookup, std::size_t item) {
    scan.read(lookup, item);
  });
  return std::move(scan).finish();
}

}  // namespace qh
