#pragma once

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qh {

// How a figure is held to its target.
enum class Comparison { at_most, at_least, equal };

// One goal of a benchmark: a named figure, what it is held to, and the figure this run
// measured (nothing when the system gives no way to measure it here).
struct Goal {
  std::string what;
  Comparison comparison = Comparison::at_most;
  double target = 0;
  std::optional<double> measured;
  // A related figure that has no goal of its own, printed in parentheses below this one.
  std::string aside;
};

inline Goal at_most(std::string what, double target, std::optional<double> measured) {
  return {.what = std::move(what),
          .comparison = Comparison::at_most,
          .target = target,
          .measured = measured,
          .aside = {}};
}

inline Goal at_least(std::string what, double target, std::optional<double> measured) {
  Goal goal = at_most(std::move(what), target, measured);
  goal.comparison = Comparison::at_least;
  return goal;
}

inline Goal equal_to(std::string what, double target, std::optional<double> measured) {
  Goal goal = at_most(std::move(what), target, measured);
  goal.comparison = Comparison::equal;
  return goal;
}

// The text printf would print, for an aside.
[[gnu::format(printf, 1, 2)]] inline std::string printed(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  std::string text(static_cast<std::size_t>(std::vsnprintf(nullptr, 0, format, arguments)), '\0');
  va_end(arguments);
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// A heading and the goals printed under it.
struct GoalGroup {
  std::string heading;
  std::vector<Goal> goals;
};

inline bool holds(Comparison comparison, double value, double target) {
  return comparison == Comparison::at_least ? value >= target
         : comparison == Comparison::equal  ? value == target
                                            : value <= target;
}

inline const char* sign_of(Comparison comparison) {
  constexpr const char* signs[] = {"<=", ">=", "=="};  // in the order of Comparison
  return signs[static_cast<int>(comparison)];
}

// Prints the goals group by group, one line each ("  <what>  <value>  (target <= x)  holds",
// or MISSED), then the verdict; true when every goal that was measured holds. A goal that
// could not be measured is printed as such and misses nothing.
inline bool report_goals(const std::vector<GoalGroup>& table) {
  bool all = true;
  for (const GoalGroup& group : table) {
    std::printf("%s\n", group.heading.c_str());
    for (const Goal& goal : group.goals) {
      if (goal.measured) {
        const bool met = holds(goal.comparison, *goal.measured, goal.target);
        std::printf("  %-62s %8.2f  (target %s %.2f)  %s\n", goal.what.c_str(), *goal.measured,
                    sign_of(goal.comparison), goal.target, met ? "holds" : "MISSED");
        all &= met;
      } else {
        std::printf("  %s: not measured\n", goal.what.c_str());
      }
      if (!goal.aside.empty()) std::printf("  (%s)\n", goal.aside.c_str());
    }
  }
  std::printf("%s\n", all ? "Every target holds." : "Some targets are missed.");
  return all;
}

}  // namespace qh
