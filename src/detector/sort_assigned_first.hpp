#pragma once

#include <algorithm>
#include <vector>

namespace qh {

// Assigned vehicles first; both groups keep their order.
template <class Vehicle>
void sort_assigned_first(std::vector<Vehicle>& vehicles) {
  std::stable_sort(vehicles.begin(), vehicles.end(), [](const Vehicle& a, const Vehicle& b) {
    return a.is_assigned && !b.is_assigned;
  });
}

}  // namespace qh
