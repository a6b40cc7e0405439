#pragma once

#include <vector>

#include "bench_saves.hpp"

namespace qh {

// Commands run through dispatch_command in this process, with no process start or first read
// of the file in their times.

// The best time of each command on one save, in ms.
struct CommandTimes {
  double fleet = 1e300;
  double truck_preview = 1e300;
  double trailer_preview = 1e300;
};

// Each save's best times over `repeats` rounds, printed a line a save.
std::vector<CommandTimes> measure_in_turn(const std::vector<const BenchSave*>& saves);

// The same scans and captures with one literal pattern search over the save per unit lookup,
// in ms, one run each: what the unit index is measured against.
CommandTimes measure_literal_reference(const BenchSave& save);

// get_fleet on the save of long player lists, one run in ms. Prints the figure.
double measure_long_lists(const BenchSave& save);

}  // namespace qh
