#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "bench_folder.hpp"
#include "bench_saves.hpp"
#include "timing.hpp"

namespace qh {

// The window's commands in the order a click on a vehicle runs them.
inline constexpr std::array<const char*, 5> window_steps = {
    "get_fleet", "truck preview", "trailer preview", "get_fleet again", "pack_truck"};

// The window's case on one save: each command's times in ms against one grep pass in the same
// rounds, and the memory the session holds.
struct WindowTimes {
  std::array<std::vector<double>, window_steps.size()> steps;
  std::vector<double> grep;
  std::size_t idle_before = 0;  // the largest resident memory before the first command
  std::size_t held = 0;         // the largest between two commands and after the last

  [[nodiscard]] double ratio(std::size_t step) const {
    return spread_of(steps[step]).median / spread_of(grep).median;
  }
};

// Each save in turn in every one of `repeats` rounds: one grep pass, then a session of the
// window's commands in one qh-call reading its standard input, as the window runs them.
// Printed a block a save.
std::vector<WindowTimes> measure_window(const BenchFolder& folder,
                                        const std::vector<const BenchSave*>& saves);

}  // namespace qh
