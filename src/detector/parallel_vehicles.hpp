#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "utils/unit_index.hpp"

namespace qh {

// A vehicle a scan found, with the log line that reports it.
template <class Vehicle>
struct FoundVehicle {
  Vehicle vehicle;
  std::string log;
};

// Calls read(lookup, item) for every item in [0, count), on several workers side by side when
// there are enough items: each vehicle of a fleet costs a few lookups, most of them waits for
// memory. The calling thread reads through `save`, every other worker through a lookup with
// blocks of its own over it, so `save.find` is called from several threads at once. Each item
// is read once; `read` must write nothing that another item's read writes.
void for_each_vehicle_in_parallel(const UnitLookup& save, std::size_t count,
                                  const std::function<void(const UnitLookup&, std::size_t)>& read);

}  // namespace qh
