#pragma once

#include <algorithm>
#include <vector>

namespace qh {

// Assigned vehicles first; both groups keep their order. A partition, not a sort: it moves
// each vehicle about once.
template <class Vehicle>
void sort_assigned_first(std::vector<Vehicle>& vehicles) {
  std::stable_partition(vehicles.begin(), vehicles.end(),
                        [](const Vehicle& vehicle) { return vehicle.is_assigned; });
}

}  // namespace qh
