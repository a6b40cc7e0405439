#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "encrypted_case.hpp"
#include "goal_report.hpp"
#include "in_process_timing.hpp"
#include "process_timing.hpp"
#include "window_session.hpp"

namespace qh {

// What one of the two text saves compared throughout (filler-heavy, unit-dense) measured.
struct SaveFigures {
  std::string name;
  std::size_t size = 0;  // of its text
  WindowTimes window;
  ProcessTimes process;
  ProcessTimes pinned;                // get_fleet as a process on two CPUs
  std::optional<int> pinned_threads;  // one get_fleet on two CPUs starts
  std::size_t peak = 0;               // of one get_fleet as a process, in bytes
};

// Every figure the goals are held to.
struct AnalysisFigures {
  std::array<SaveFigures, 2> saves;  // filler-heavy, unit-dense
  // Best times in process: the base (filler-heavy) save, the same with its fleet doubled and
  // with its filler doubled, and the literal reference on the base save.
  CommandTimes base;
  CommandTimes double_fleet;
  CommandTimes double_filler;
  CommandTimes reference;
  std::optional<int> counted_check_threads;  // of the program that starts `check_threads`
  double probe_peak_mb = 0;
  EncryptedCaseFigures encrypted;
};

// The goals, in the order they are printed: each names its figure, its comparison and target,
// and how the figure comes from what was measured.
[[nodiscard]] std::vector<GoalGroup> analysis_goals(const AnalysisFigures& figures);

}  // namespace qh
