/*
 * Times whole processes on each save file: a grep pass that counts header lines, get_fleet started
 * as a process of its own, and the floor program, which also prints a count. In every round each
 * save runs all three in turn, so a busy stretch of the machine weighs on them alike.
 * time_counting_process starts a program, reads what it prints, waits for it and parses the
 * printed number. measure_processes keeps every run's time per save and prints the median and
 * worst of each, with the fleet-to-grep ratio.
 */
#include "process_timing.hpp"

#include <cstdio>

#include "child_processes.hpp"
#include "floor_process.hpp"

namespace qh {

namespace {

// The clock is read only after expect_success has waited for the child, so the time runs from the
// caller's start point to the process's end.
double process_ms(pid_t child, std::chrono::steady_clock::time_point start,
                  const std::string& what) {
  expect_success(child, what);
  return milliseconds_since(start);
}

}  // namespace

// Every header line ends in " {"; a fixed string is grep's fastest way through. Its output
// goes to a pipe: it stops at the first match when it writes to /dev/null.
std::vector<std::string> grep_pass(const BenchFolder& folder, const BenchSave& save) {
  return {"grep", "-c", "-F", "-e", " {", folder.save_path(save.save_id).string()};
}

double time_counting_process(const std::vector<std::string>& program, std::size_t& count) {
  const auto start = std::chrono::steady_clock::now();
  std::string printed;
  const pid_t child = start_process_reading_output(program, printed);
  const double ms = process_ms(child, start, program.front());
  // What the program prints must be a number, or std::stoull throws; each round overwrites the
  // count, so the last one is kept.
  count = std::stoull(printed);
  return ms;
}

std::vector<ProcessTimes> measure_processes(const BenchFolder& folder,
                                            const std::vector<const BenchSave*>& saves) {
  std::vector<ProcessTimes> times(saves.size());
  for (int round = 0; round < process_repeats; ++round) {
    for (std::size_t i = 0; i < saves.size(); ++i) {
      ProcessTimes& save_times = times[i];
      save_times.grep.push_back(
          time_counting_process(grep_pass(folder, *saves[i]), save_times.header_lines));
      // The start is taken before the process is started, so process start and the first read of
      // the file are both in get_fleet's time.
      const auto start = std::chrono::steady_clock::now();
      const pid_t child = start_process(fleet_command(saves[i]->fleet));
      save_times.fleet.push_back(process_ms(child, start, "qh-call get_fleet"));
      save_times.floor.push_back(time_counting_process(
          floor_program(folder.save_path(saves[i]->save_id).string()), save_times.lines));
    }
  }
  for (std::size_t i = 0; i < saves.size(); ++i) {
    const ProcessTimes& t = times[i];
    const Spread fleet = spread_of(t.fleet);
    const Spread grep = spread_of(t.grep);
    const Spread floor = spread_of(t.floor);
    std::printf(
        "  %-13s get_fleet %7.1f / %7.1f ms, grep -c %7.1f / %7.1f ms (%zu header lines), "
        "floor %7.1f / %7.1f ms (%zu lines); ratio %.2f\n",
        saves[i]->name.c_str(), fleet.median, fleet.worst, grep.median, grep.worst, t.header_lines,
        floor.median, floor.worst, t.lines, t.ratio());
  }
  return times;
}

}  // namespace qh
