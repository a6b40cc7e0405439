#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "bench_folder.hpp"
#include "process_timing.hpp"
#include "save_generator.hpp"
#include "window_session.hpp"

namespace qh {

// The unit-dense save as the game stores it by default (binary inside encryption), beside
// the same save as text.
struct EncryptedCaseFigures {
  std::size_t text_size = 0;
  std::vector<WindowTimes> window;      // as text, then encrypted
  std::vector<ProcessTimes> processes;  // get_fleet as a process: as text, then encrypted
  std::optional<int> pinned_threads;    // one encrypted get_fleet on two CPUs starts
  // get_fleet's peak memory / the text, with the text inside encryption too.
  double binary_inside_peak = 0;
  double text_inside_peak = 0;
};

// Writes the save of `shape` as text and in both encrypted forms, then measures the window's
// case, get_fleet as a process, its peak in every form and the threads it starts on two CPUs;
// prints the figures.
EncryptedCaseFigures measure_encrypted_case(const BenchFolder& folder,
                                            const SyntheticSaveShape& shape);

}  // namespace qh
