#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace qh {

// The rounds each figure is measured in: commands in one process and the window's case.
inline constexpr int repeats = 11;
// Process runs alternate with the grep runs they are compared with.
inline constexpr int process_repeats = 11;

inline double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

inline double once_ms(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return milliseconds_since(start);
}

// The middle and the worst of a figure's runs.
struct Spread {
  double median = 0;
  double worst = 0;
};

inline Spread spread_of(std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  return {.median = runs[runs.size() / 2], .worst = runs.back()};
}

}  // namespace qh
