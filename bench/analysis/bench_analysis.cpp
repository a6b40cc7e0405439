// Runs get_fleet, get_truck_preview and get_trailer_preview through dispatch_command on
// generated text saves, next to the same scans done with one literal pattern search per unit
// lookup; times get_fleet as a process of its own against one `grep -c` pass over the same
// file, on a filler-heavy save and a unit-dense one; prints the figures and the ratios the
// scans are held to, and exits with 1 when one of them is missed.
// It also measures the window's case: one qh-call reading requests from its standard
// input runs get_fleet, the truck preview, the trailer preview, get_fleet again and a pack on
// each save, each command against one grep pass, with the memory it holds between commands;
// get_fleet as a process over eleven runs (median and worst), also pinned to two CPUs with the
// threads one command starts; and beside grep the floor of a design that reads the whole text
// (a small process reading the file into fresh memory and making one pass over it). Last, the
// unit-dense save encrypted, as the game stores it, beside the same save as text. The goals
// are one table (goals.cpp), printed after every figure.
//
// `bench_analysis --peak-of PROGRAM ARGS...` runs the program and prints its peak resident
// memory in KiB: started from this small process rather than from the benchmark, whose
// resident memory a child started straight from it would count as its own.
// `bench_analysis --threads-of PROGRAM ARGS...` runs the program in a PID namespace of its own
// and prints how many threads (and processes) it started, or "refused" when the system gives
// no namespace. `--floor FILE` is the floor's process; `--start-threads N` starts N threads
// and ends, what the thread count is checked against.
//
// The files, a job each: bench_saves (the generated saves), in_process_timing (commands in
// this process, the literal reference), window_session (the window's case), process_timing
// (get_fleet as a process against grep and floor_process), cpu_pinning, process_probes (peak
// memory, threads, and their modes), first_touch, encrypted_case, goals (the goal table).
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "bench_folder.hpp"
#include "bench_saves.hpp"
#include "cpu_pinning.hpp"
#include "encrypted_case.hpp"
#include "first_touch.hpp"
#include "floor_process.hpp"
#include "goals.hpp"
#include "in_process_timing.hpp"
#include "process_probes.hpp"
#include "process_timing.hpp"
#include "window_session.hpp"

namespace qh {

namespace {

int run_benchmarks() {
  BenchFolder folder;
  const TextBenchSaves saves = write_text_bench_saves(folder);
  const std::vector<const BenchSave*> compared = {&saves.base, &saves.dense};
  AnalysisFigures figures;
  for (std::size_t i = 0; i < compared.size(); ++i) {
    figures.saves[i].name = compared[i]->name;
    figures.saves[i].size = compared[i]->size;
  }
  SaveFigures& base = figures.saves[0];
  SaveFigures& dense = figures.saves[1];

  std::printf(
      "Commands through dispatch_command (best of %d rounds, the saves in turn, each turn "
      "after one untimed get_fleet):\n",
      repeats);
  // The fleet-doubled save, of the base save's size, right after the base save.
  const std::vector<CommandTimes> times =
      measure_in_turn({&saves.base, &saves.double_fleet, &saves.double_filler, &saves.dense});
  figures.base = times[0];
  figures.double_fleet = times[1];
  figures.double_filler = times[2];

  std::printf(
      "The window's case, one qh-call reading its standard input per save and round "
      "(median / worst of %d rounds, against one grep pass in the same rounds):\n",
      repeats);
  const std::vector<WindowTimes> window = measure_window(folder, compared);

  std::printf(
      "get_fleet as a process against one grep pass and the floor's process "
      "(median / worst of %d rounds, in turn):\n",
      process_repeats);
  const std::vector<ProcessTimes> processes = measure_processes(folder, compared);
  std::vector<ProcessTimes> pinned;
  {
    const PinnedToTwoCpus pinning;
    std::printf("The same pinned to CPUs %s, grep pinned the same way:\n", pinning.names().c_str());
    pinned = measure_processes(folder, compared);
    base.pinned_threads = threads_started_by(fleet_command(saves.base.fleet));
    dense.pinned_threads = threads_started_by(fleet_command(saves.dense.fleet));
    figures.counted_check_threads = threads_started_by(thread_check_program());
  }
  for (std::size_t i = 0; i < compared.size(); ++i) {
    figures.saves[i].window = window[i];
    figures.saves[i].process = processes[i];
    figures.saves[i].pinned = pinned[i];
  }
  const std::optional<int> unpinned_threads = threads_started_by(fleet_command(saves.base.fleet));
  if (base.pinned_threads) {
    std::printf(
        "  threads one get_fleet starts: pinned %d (unit-dense %d), unpinned %d (of %u CPUs)\n",
        *base.pinned_threads, *dense.pinned_threads, unpinned_threads.value_or(-1),
        std::thread::hardware_concurrency());
  } else {
    std::printf("  threads one get_fleet starts: not measured (no PID namespace is given)\n");
  }
  report_first_touch();

  std::printf("Peak memory, measured from a small process of its own:\n");
  figures.probe_peak_mb = probe_check_mb();
  base.peak = peak_memory_of(fleet_command(saves.base.fleet));
  dense.peak = peak_memory_of(fleet_command(saves.dense.fleet));
  std::printf(
      "  get_fleet: filler-heavy %.1f MB (save %.1f MB), unit-dense %.1f MB (save %.1f MB)\n",
      static_cast<double>(base.peak) / 1e6, static_cast<double>(base.size) / 1e6,
      static_cast<double>(dense.peak) / 1e6, static_cast<double>(dense.size) / 1e6);

  std::printf("Reference, one literal pattern search per lookup (one run, in memory):\n");
  figures.reference = measure_literal_reference(saves.base);
  (void)measure_long_lists(write_long_list_save(folder));

  figures.encrypted = measure_encrypted_case(folder, saves.dense.shape);
  return report_goals(analysis_goals(figures)) ? 0 : 1;
}

}  // namespace

}  // namespace qh

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc > 2 && mode == "--peak-of") return qh::report_peak_of(argv + 2);
  if (argc > 2 && mode == "--threads-of") return qh::report_threads_of(argv + 2);
  if (argc == 3 && mode == "--floor") return qh::report_floor(argv[2]);
  if (argc == 3 && mode == "--start-threads") return qh::start_threads(std::atoi(argv[2]));
  return qh::run_benchmarks();
}
