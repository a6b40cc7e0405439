#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench_folder.hpp"
#include "bench_saves.hpp"
#include "timing.hpp"

namespace qh {

// One grep pass over the save's file, what a command's time is compared with everywhere.
std::vector<std::string> grep_pass(const BenchFolder& folder, const BenchSave& save);

// The time in ms of a process that prints one count, and the count.
double time_counting_process(const std::vector<std::string>& program, std::size_t& count);

// get_fleet as a process of its own against one grep pass over the same save file, and the
// floor's process beside them, every run of each alternating with the others; in ms.
struct ProcessTimes {
  std::vector<double> fleet;
  std::vector<double> grep;
  std::vector<double> floor;
  std::size_t header_lines = 0;  // as grep counts them
  std::size_t lines = 0;         // as the floor counts them

  [[nodiscard]] double ratio() const { return spread_of(fleet).median / spread_of(grep).median; }
  [[nodiscard]] double worst_to_grep() const {
    return spread_of(fleet).worst / spread_of(grep).median;
  }
  [[nodiscard]] double floor_ratio() const {
    return spread_of(floor).median / spread_of(grep).median;
  }
};

// Each save's times over `process_repeats` rounds, the saves in turn; printed a line a save.
std::vector<ProcessTimes> measure_processes(const BenchFolder& folder,
                                            const std::vector<const BenchSave*>& saves);

}  // namespace qh
