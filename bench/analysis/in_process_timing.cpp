#include "in_process_timing.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "detector/fleet_scan.hpp"
#include "dna/dna_capture.hpp"
#include "literal_lookup.hpp"
#include "main/dispatch_command.hpp"
#include "timing.hpp"

namespace qh {

namespace {

// Runs one command and fails the benchmark when it does not succeed.
void run(const std::string& command, const Json& arguments) {
  bool ok = false;
  dispatch_command(CommandRequest{.command = command, .arguments = arguments, .app = AppHandle{}},
                   [&](CommandReply reply) { ok = reply.success; });
  if (!ok) {
    std::cerr << command << " failed\n";
    std::exit(1);
  }
}

}  // namespace

// The saves are taken in turn in every round, so that a busy stretch of the machine weighs on
// all of them alike. A command runs faster after one on the same save (its file and text may
// still be in the processor's cache, which here can hold a whole save) and slower after one
// on a larger save: each save's turn starts with one get_fleet that is not timed, and saves
// whose times are compared should follow saves of about their own size.
std::vector<CommandTimes> measure_in_turn(const std::vector<const BenchSave*>& saves) {
  std::vector<CommandTimes> times(saves.size());
  for (int round = 0; round < repeats; ++round) {
    for (std::size_t i = 0; i < saves.size(); ++i) {
      const BenchSave& save = *saves[i];
      run("get_fleet", save.fleet);
      times[i].fleet = std::min(times[i].fleet, once_ms([&] { run("get_fleet", save.fleet); }));
      times[i].truck_preview = std::min(
          times[i].truck_preview, once_ms([&] { run("get_truck_preview", save.truck_preview); }));
      times[i].trailer_preview =
          std::min(times[i].trailer_preview,
                   once_ms([&] { run("get_trailer_preview", save.trailer_preview); }));
    }
  }
  for (std::size_t i = 0; i < saves.size(); ++i) {
    const BenchSave& save = *saves[i];
    std::printf(
        "  %-13s %6.1f MB, %5zu trucks, %5zu trailers: get_fleet %7.1f ms, "
        "get_truck_preview %7.1f ms, get_trailer_preview %7.1f ms\n",
        save.name.c_str(), static_cast<double>(save.size) / 1e6, save.shape.trucks,
        save.shape.trailers, times[i].fleet, times[i].truck_preview, times[i].trailer_preview);
  }
  return times;
}

CommandTimes measure_literal_reference(const BenchSave& save) {
  const SyntheticSave generated = generate_save(save.shape);
  const LiteralPatternLookup literal(generated.text);
  const CommandTimes times{
      .fleet = once_ms([&] { (void)scan_fleet(literal); }),
      .truck_preview =
          once_ms([&] { (void)capture_truck_dna(literal, generated.truck_ids.back(), 2); }),
      .trailer_preview =
          once_ms([&] { (void)capture_trailer_dna(literal, generated.trailer_ids.front()); }),
  };
  std::printf("  scan_fleet %.1f ms, capture_truck_dna %.1f ms, capture_trailer_dna %.1f ms\n",
              times.fleet, times.truck_preview, times.trailer_preview);
  return times;
}

double measure_long_lists(const BenchSave& save) {
  const double fleet = once_ms([&] { run("get_fleet", save.fleet); });
  std::printf("Long lists, %zu more ids in trucks[] and trailers[] (one run, %.1f MB):\n",
              save.shape.unit_less_listed_ids, static_cast<double>(save.size) / 1e6);
  std::printf("  get_fleet %.1f ms\n", fleet);
  return fleet;
}

}  // namespace qh
