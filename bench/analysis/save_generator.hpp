#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qh {

// What a generated save holds.
struct SyntheticSaveShape {
  std::uint64_t seed = 1;
  std::size_t filler_bytes = 0;  // companies and job offers between the player and the fleet
  std::size_t trucks = 0;
  std::size_t trailers = 0;
  // Further ids in the player's trucks[] and trailers[] lists that name no unit.
  std::size_t unit_less_listed_ids = 0;
  // Vehicles that are not the player's (dealers', traffic's), each with this many small
  // accessory units, between the filler and the fleet: the unit-dense shape of a long run.
  std::size_t other_vehicles = 0;
  std::size_t accessories_per_other_vehicle = 16;
};

// A generated save text and the ids a benchmark asks for.
struct SyntheticSave {
  std::string text;
  std::vector<std::string> truck_ids;
  std::vector<std::string> trailer_ids;
};

// A save text laid out as the games write one: economy and player units first, then the
// filler, the other vehicles, then player_vehicles, vehicles with their accessories, trailers with
// definitions and road-train trailers. The same shape always gives the same text.
[[nodiscard]] SyntheticSave generate_save(const SyntheticSaveShape& shape);

}  // namespace qh
