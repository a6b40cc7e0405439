/*
 * Turns the benchmark's measured figures into goals, each pairing a labelled bound with a measured
 * ratio, size or count. They are grouped into the text case and the encrypted case. Ratios are
 * mostly taken against grep, the base save or the same save as text. An aside holds a related
 * figure printed beside a goal.
 */
#include "goals.hpp"

#include "process_probes.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// What the window may hold between commands for a save: a share of its text and a fixed part.
struct HeldMemoryBound {
  // For a 60,000,000-byte text, mb_for gives 1.3 × 60 + 40 = 118 MB.
  double per_text_byte = 1.3;
  double fixed_mb = 40;

  [[nodiscard]] double mb_for(std::size_t text_size) const {
    return per_text_byte * static_cast<double>(text_size) / 1e6 + fixed_mb;
  }
  [[nodiscard]] std::string text() const {
    return printed("bound: %g x the save + %g MB", per_text_byte, fixed_mb);
  }
};

constexpr HeldMemoryBound held_memory_bound;

// The goals of the text case that differ between its saves, filler-heavy then unit-dense.
struct SaveTargets {
  double window_first;  // the window's first command (it reads and scans the save) / grep
  double window_later;  // each of the three commands after it / grep
  double process;       // get_fleet as a process / grep, medians
};
// Indexed like `f.saves`: entry 0 is for the filler-heavy save and entry 1 for the unit-dense one.
constexpr std::array<SaveTargets, 2> save_targets = {{
    {.window_first = 1.5, .window_later = 1.0, .process = 1.5},
    {.window_first = 2, .window_later = 1.3, .process = 2},
}};
// The threads one get_fleet pinned to two CPUs may start, whatever the save's form.
constexpr double most_pinned_threads = 6;

// The window's command of `step`, as "window's get_fleet (1st)".
std::string window_step(std::size_t step) {
  // `step` indexes both arrays, so it must be below 4.
  constexpr std::array<const char*, 4> ordinals = {"1st", "2nd", "3rd", "4th"};
  return join_text("window's ", window_steps[step], " (", ordinals[step], ")");
}

double median_of(const std::vector<double>& runs) { return spread_of(runs).median; }

double mb(std::size_t bytes) { return static_cast<double>(bytes) / 1e6; }

double ratio(std::size_t part, std::size_t whole) {
  return static_cast<double>(part) / static_cast<double>(whole);
}

// `f.saves` must hold exactly two saves in `save_targets` order, since index 1 is read directly
// and `save_targets[i]` has two entries.
std::vector<Goal> text_case_goals(const AnalysisFigures& f) {
  const SaveFigures& base = f.saves[0];
  const SaveFigures& dense = f.saves[1];
  std::vector<Goal> goals;
  for (std::size_t i = 0; i < f.saves.size(); ++i) {
    const SaveFigures& save = f.saves[i];
    // The first command, which reads and scans the save, gets the looser target; steps 1 to 3 get
    // the later one.
    goals.push_back(at_most(join_text(window_step(0), " / grep, ", save.name),
                            save_targets[i].window_first, save.window.ratio(0)));
    for (std::size_t step = 1; step <= 3; ++step) {
      goals.push_back(at_most(join_text(window_step(step), " / grep, ", save.name),
                              save_targets[i].window_later, save.window.ratio(step)));
    }
  }
  for (const SaveFigures& save : f.saves) {
    goals.push_back(at_most(join_text("window's memory between commands, MB, ", save.name),
                            held_memory_bound.mb_for(save.size), mb(save.window.held)));
  }
  // The aside goes on the last memory goal only, so the bound is printed once.
  goals.back().aside = held_memory_bound.text();
  for (std::size_t i = 0; i < f.saves.size(); ++i) {
    goals.push_back(at_most(join_text("get_fleet process / grep, ", f.saves[i].name, " (medians)"),
                            save_targets[i].process, f.saves[i].process.ratio()));
  }
  for (const SaveFigures& save : f.saves) {
    goals.push_back(at_most(
        join_text("get_fleet process, worst of ", process_repeats, " / median grep, ", save.name),
        3, save.process.worst_to_grep()));
  }
  // Only the base save has a pinned-time goal; the dense save's ratio is shown as an aside.
  goals.push_back(at_most(join_text("get_fleet process / grep pinned to 2 CPUs, ", base.name), 2,
                          base.pinned.ratio()));
  goals.back().aside = printed("%s pinned: %.2f", dense.name.c_str(), dense.pinned.ratio());
  for (const SaveFigures& save : f.saves) {
    goals.push_back(at_most(join_text("threads one get_fleet pinned to 2 CPUs starts, ", save.name),
                            most_pinned_threads, save.pinned_threads));
  }
  // A check on the probe itself: counting the threads of a program known to start `check_threads`.
  goals.push_back(equal_to(join_text("threads counted for a program that starts ", check_threads),
                           check_threads, f.counted_check_threads));
  goals.back().aside =
      printed("floor / grep: %s %.2f, %s %.2f", base.name.c_str(), base.process.floor_ratio(),
              dense.name.c_str(), dense.process.floor_ratio());
  // The reference time over the base time, so a larger value means faster and the goal is a floor.
  goals.push_back(at_least("get_fleet speed-up over the literal reference", 50,
                           f.reference.fleet / f.base.fleet));
  goals.back().aside = printed("previews: truck %.1fx, trailer %.1fx over the reference",
                               f.reference.truck_preview / f.base.truck_preview,
                               f.reference.trailer_preview / f.base.trailer_preview);
  // Each command's time on a save changed one way / on the base save.
  struct Scaling {
    const char* change;
    const CommandTimes& times;
    std::array<double, 3> targets;  // get_fleet, the truck preview, the trailer preview
  };
  // Doubling the filler may at most double each command's time, while doubling the fleet may add
  // at most 15% to get_fleet and 20% to each preview.
  for (const auto& [change, times, targets] :
       {Scaling{"filler doubled", f.double_filler, {2, 2, 2}},
        Scaling{"fleet doubled", f.double_fleet, {1.15, 1.2, 1.2}}}) {
    goals.push_back(
        at_most(join_text("get_fleet time, ", change), targets[0], times.fleet / f.base.fleet));
    goals.push_back(at_most(join_text("get_truck_preview time, ", change), targets[1],
                            times.truck_preview / f.base.truck_preview));
    goals.push_back(at_most(join_text("get_trailer_preview time, ", change), targets[2],
                            times.trailer_preview / f.base.trailer_preview));
  }
  goals.push_back(at_most(join_text("get_fleet peak memory / save size, ", base.name), 1.2,
                          ratio(base.peak, base.size)));
  goals.back().aside = printed("%s: %.2f", dense.name.c_str(), ratio(dense.peak, dense.size));
  // A trivial child's peak bounds the memory probe's own overhead.
  goals.push_back(
      at_most("peak of a `true` child, MB (the probe's own check)", 16, f.probe_peak_mb));
  return goals;
}

std::vector<Goal> encrypted_case_goals(const EncryptedCaseFigures& e) {
  // The order follows measure_encrypted_case: as text first, then encrypted.
  const WindowTimes& as_text = e.window[0];
  const WindowTimes& encrypted = e.window[1];
  // Compares the medians step by step, encrypted over text.
  const auto to_text = [&](std::size_t step) {
    return median_of(encrypted.steps[step]) / median_of(as_text.steps[step]);
  };
  std::vector<Goal> goals;
  goals.push_back(at_most(join_text(window_step(0), ", encrypted / text"), 1.6, to_text(0)));
  for (std::size_t step = 1; step <= 3; ++step) {
    goals.push_back(
        at_most(join_text(window_step(step), ", encrypted / text"), 1.1, to_text(step)));
  }
  goals.push_back(at_most("window's memory between commands, MB, encrypted",
                          held_memory_bound.mb_for(e.text_size), mb(encrypted.held)));
  // processes[1] is the encrypted slot and processes[0] the text one.
  goals.push_back(at_most("get_fleet process, encrypted / text (medians)", 1.6,
                          median_of(e.processes[1].fleet) / median_of(e.processes[0].fleet)));
  goals.push_back(
      at_most("get_fleet peak / text, binary inside encryption", 1.6, e.binary_inside_peak));
  goals.push_back(
      at_most("get_fleet peak / text, text inside encryption", 1.6, e.text_inside_peak));
  goals.push_back(at_most("threads one encrypted get_fleet pinned to 2 CPUs starts",
                          most_pinned_threads, e.pinned_threads));
  return goals;
}

}  // namespace

std::vector<GoalGroup> analysis_goals(const AnalysisFigures& figures) {
  return {{.heading = "Ratios:", .goals = text_case_goals(figures)},
          {.heading = "Ratios, encrypted / the same save as text:",
           .goals = encrypted_case_goals(figures.encrypted)}};
}

}  // namespace qh
