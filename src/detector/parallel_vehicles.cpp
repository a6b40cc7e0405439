#include "detector/parallel_vehicles.hpp"

#include <algorithm>
#include <vector>

#include "parallel/parallel_parts.hpp"

namespace qh {

namespace {

// The workers take this many vehicles at a time, so that one slowed by other work on its CPU
// reads fewer of them.
constexpr std::size_t vehicles_per_part = 16;
// A worker is worth starting for this many vehicles (a few hundred microseconds of lookups).
// Lookups mostly wait for memory, so every CPU the process may use helps, up to eight.
constexpr std::size_t min_vehicles_per_worker = 64;
constexpr unsigned max_workers = 8;

}  // namespace

void for_each_vehicle_in_parallel(const UnitLookup& save, std::size_t count,
                                  const std::function<void(const UnitLookup&, std::size_t)>& read) {
  const unsigned workers = parallel_part_count(count, min_vehicles_per_worker, max_workers);
  const std::size_t parts = (count + vehicles_per_part - 1) / vehicles_per_part;
  std::vector<std::optional<LookupWithOwnBlocks>> own_lookups(workers);
  run_parts_in_turn(workers, parts, [&](unsigned worker, std::size_t part) {
    const UnitLookup* lookup = &save;
    if (worker > 0) {
      if (!own_lookups[worker]) own_lookups[worker].emplace(save);
      lookup = &*own_lookups[worker];
    }
    const std::size_t end = std::min(count, (part + 1) * vehicles_per_part);
    for (std::size_t item = part * vehicles_per_part; item < end; ++item) read(*lookup, item);
  });
}

}  // namespace qh
