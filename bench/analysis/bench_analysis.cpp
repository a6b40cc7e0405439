// Runs get_fleet, get_truck_preview and get_trailer_preview through dispatch_command on
// generated text saves, next to the same scans done with one literal pattern search per unit
// lookup; times get_fleet as a process of its own against one `grep -c` pass over the same
// file, on a filler-heavy save and a unit-dense one; prints the figures and the ratios the
// scans are held to, and exits with 1 when one of them is missed.
//
// `bench_analysis --peak-of PROGRAM ARGS...` runs the program and prints its peak resident
// memory in KiB: started from this small process rather than from the benchmark, whose
// resident memory a child started straight from it would count as its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_folder.hpp"
#include "detector/fleet_scan.hpp"
#include "dna/dna_capture.hpp"
#include "literal_lookup.hpp"
#include "main/dispatch_command.hpp"
#include "save_generator.hpp"
#include "utils/files.hpp"

extern char** environ;

namespace qh {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t target_size = 60'000'000;
// A long run's profile: a 50-truck fleet among 15,000 vehicles with 16 accessories each.
constexpr std::size_t dense_target_size = 51'000'000;
constexpr std::uint64_t seed = 20250601;
constexpr int repeats = 11;
// Process runs alternate with the grep runs they are compared with.
constexpr int process_repeats = 7;

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double once_ms(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return milliseconds_since(start);
}

Json slot_arguments(const BenchFolder& folder, const std::string& save_id) {
  return Json{{"game", "ETS2"},
              {"profileId", "bench"},
              {"saveId", save_id},
              {"customPath", folder.game_dir().string()}};
}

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

// Starts `argv` with stdout on `stdout_fd` (or /dev/null when it is -1); its pid.
pid_t start_process(const std::vector<std::string>& arguments, int stdout_fd = -1) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// Starts `argv` with stdout on a pipe and reads all it prints into `output`; its pid.
pid_t start_process_reading_output(const std::vector<std::string>& arguments, std::string& output) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) std::abort();
  const pid_t child = start_process(arguments, pipe_ends[1]);
  ::close(pipe_ends[1]);
  char buffer[64];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  return child;
}

void expect_success(pid_t child, const std::string& what) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << what << " failed\n";
    std::exit(1);
  }
}

std::vector<std::string> fleet_command(const Json& slot) {
  return {QH_CALL_PATH, "get_fleet", slot.dump()};
}

// The peak resident memory, in bytes, of a program in a process of its own, measured through
// this benchmark started again as the small `--peak-of` process.
std::size_t peak_memory_of(const std::vector<std::string>& program) {
  std::vector<std::string> probe = {"/proc/self/exe", "--peak-of"};
  probe.insert(probe.end(), program.begin(), program.end());
  std::string kib;
  const pid_t child = start_process_reading_output(probe, kib);
  expect_success(child, "peak memory of " + program.front());
  return std::stoull(kib) * 1024;
}

// The `--peak-of` process: runs the program with its output dropped, prints its maximum
// resident size in KiB and answers its exit status.
int report_peak_of(char** argv) {
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    // Standard output carries the report alone.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0) ::_exit(127);
    ::execvp(argv[0], argv);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return 1;
  std::printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A generated save in a slot of its own, with the arguments of the commands run on it.
struct BenchSave {
  std::string name;
  std::string save_id;
  SyntheticSaveShape shape;
  std::size_t size = 0;
  Json fleet;
  Json truck_preview;
  Json trailer_preview;
};

BenchSave write_bench_save(const BenchFolder& folder, std::string name, std::string save_id,
                           const SyntheticSaveShape& shape) {
  const SyntheticSave save = generate_save(shape);
  folder.write_save(save_id, save.text);
  BenchSave written{.name = std::move(name),
                    .save_id = save_id,
                    .shape = shape,
                    .size = save.text.size(),
                    .fleet = slot_arguments(folder, save_id),
                    .truck_preview = {},
                    .trailer_preview = {}};
  written.truck_preview = written.fleet;
  written.truck_preview["truckId"] = save.truck_ids.back();
  written.truck_preview["engineVersion"] = 2;
  written.trailer_preview = written.fleet;
  written.trailer_preview["trailerId"] = save.trailer_ids.front();
  return written;
}

struct CommandTimes {
  double fleet = 1e300;
  double truck_preview = 1e300;
  double trailer_preview = 1e300;
};

// The best time of each command on each save, the saves taken in turn in every round, so
// that a busy stretch of the machine weighs on all of them alike.
std::vector<CommandTimes> measure_in_turn(const std::vector<const BenchSave*>& saves) {
  std::vector<CommandTimes> times(saves.size());
  for (int round = 0; round < repeats; ++round) {
    for (std::size_t i = 0; i < saves.size(); ++i) {
      const BenchSave& save = *saves[i];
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

// get_fleet as a process of its own against one grep pass over the same save file.
struct ProcessTimes {
  double fleet = 1e300;
  double grep = 1e300;
  std::size_t header_lines = 0;  // as grep counts them
};

double process_ms(pid_t child, std::chrono::steady_clock::time_point start,
                  const std::string& what) {
  expect_success(child, what);
  return milliseconds_since(start);
}

// One grep pass over the file: its time and the count it prints.
double time_grep(const std::vector<std::string>& grep, std::size_t& count) {
  // grep's output goes to a pipe: it stops at the first match when it writes to /dev/null.
  const auto start = std::chrono::steady_clock::now();
  std::string printed;
  const pid_t child = start_process_reading_output(grep, printed);
  const double ms = process_ms(child, start, "grep");
  count = std::stoull(printed);
  return ms;
}

// The best times of get_fleet and grep on each save, all of them alternating.
std::vector<ProcessTimes> measure_processes(const BenchFolder& folder,
                                            const std::vector<const BenchSave*>& saves) {
  std::vector<ProcessTimes> times(saves.size());
  for (int round = 0; round < process_repeats; ++round) {
    for (std::size_t i = 0; i < saves.size(); ++i) {
      // Every header line ends in " {"; a fixed string is grep's fastest way through.
      const std::vector<std::string> grep = {
          "grep", "-c", "-F", "-e", " {", folder.save_path(saves[i]->save_id).string()};
      times[i].grep = std::min(times[i].grep, time_grep(grep, times[i].header_lines));
      const auto start = std::chrono::steady_clock::now();
      const pid_t child = start_process(fleet_command(saves[i]->fleet));
      times[i].fleet = std::min(times[i].fleet, process_ms(child, start, "qh-call get_fleet"));
    }
  }
  for (std::size_t i = 0; i < saves.size(); ++i) {
    std::printf("  %-13s get_fleet %7.1f ms, grep -c %7.1f ms (%zu header lines), ratio %.2f\n",
                saves[i]->name.c_str(), times[i].fleet, times[i].grep, times[i].header_lines,
                times[i].fleet / times[i].grep);
  }
  return times;
}

// The shape with the filler that brings it to about `total` bytes.
SyntheticSaveShape with_filler_for(std::size_t total, SyntheticSaveShape shape) {
  shape.filler_bytes = 0;
  const std::size_t unfilled = generate_save(shape).text.size();
  shape.filler_bytes = total > unfilled ? total - unfilled : 0;
  return shape;
}

bool report(const char* what, double value, const char* comparison, double target) {
  const bool holds = comparison[0] == '>' ? value >= target : value <= target;
  std::printf("  %-52s %8.2f  (target %s %.2f)  %s\n", what, value, comparison, target,
              holds ? "holds" : "MISSED");
  return holds;
}

// The probe itself: a child that needs almost nothing, started while this process holds
// 200 MB, must show almost nothing.
double probe_check_mb() {
  std::vector<char> held(200u << 20, 1);
  const double peak = static_cast<double>(peak_memory_of({"true"})) / 1e6;
  std::printf("  a `true` child while this process holds %zu MB: %.1f MB\n", held.size() >> 20,
              peak);
  return peak;
}

}  // namespace

int run_benchmarks() {
  BenchFolder folder;
  const SyntheticSaveShape base_shape =
      with_filler_for(target_size, {.seed = seed, .trucks = 300, .trailers = 300});
  SyntheticSaveShape double_filler_shape = base_shape;
  double_filler_shape.filler_bytes *= 2;
  const BenchSave base = write_bench_save(folder, "filler-heavy", "1", base_shape);
  const BenchSave double_filler = write_bench_save(folder, "filler x2", "2", double_filler_shape);
  const BenchSave double_fleet = write_bench_save(
      folder, "fleet x2", "3",
      with_filler_for(target_size, {.seed = seed, .trucks = 600, .trailers = 600}));
  // A long run's profile: small units close together, few of them the player's.
  const BenchSave dense = write_bench_save(
      folder, "unit-dense", "4",
      with_filler_for(dense_target_size,
                      {.seed = seed, .trucks = 50, .trailers = 50, .other_vehicles = 14'950}));

  std::printf("Commands through dispatch_command (best of %d rounds, the saves in turn):\n",
              repeats);
  const std::vector<CommandTimes> times =
      measure_in_turn({&base, &double_filler, &double_fleet, &dense});
  const CommandTimes& base_times = times[0];
  const CommandTimes& double_filler_times = times[1];
  const CommandTimes& double_fleet_times = times[2];

  std::printf("get_fleet as a process against one grep pass (best of %d rounds, in turn):\n",
              process_repeats);
  const std::vector<ProcessTimes> processes = measure_processes(folder, {&base, &dense});

  std::printf("Peak memory, measured from a small process of its own:\n");
  const double probe_peak = probe_check_mb();
  const std::size_t peak = peak_memory_of(fleet_command(base.fleet));
  const std::size_t dense_peak = peak_memory_of(fleet_command(dense.fleet));
  std::printf(
      "  get_fleet: filler-heavy %.1f MB (save %.1f MB), unit-dense %.1f MB (save %.1f MB)\n",
      static_cast<double>(peak) / 1e6, static_cast<double>(base.size) / 1e6,
      static_cast<double>(dense_peak) / 1e6, static_cast<double>(dense.size) / 1e6);

  // The reference: the same scans, one literal pattern search over the save per lookup.
  const SyntheticSave save = generate_save(base_shape);
  const LiteralPatternLookup literal(save.text);
  std::printf("Reference, one literal pattern search per lookup (one run, in memory):\n");
  const double reference_fleet = once_ms([&] { (void)scan_fleet(literal); });
  const double reference_truck =
      once_ms([&] { (void)capture_truck_dna(literal, save.truck_ids.back(), 2); });
  const double reference_trailer =
      once_ms([&] { (void)capture_trailer_dna(literal, save.trailer_ids.front()); });
  std::printf("  scan_fleet %.1f ms, capture_truck_dna %.1f ms, capture_trailer_dna %.1f ms\n",
              reference_fleet, reference_truck, reference_trailer);

  // Long player lists: every listed id is checked against the ids taken before it.
  const SyntheticSaveShape long_lists{.seed = seed,
                                      .filler_bytes = 0,
                                      .trucks = 300,
                                      .trailers = 300,
                                      .unit_less_listed_ids = 200'000};
  const std::string long_list_save = generate_save(long_lists).text;
  folder.write_save("5", long_list_save);
  const double long_list_fleet = once_ms([&] { run("get_fleet", slot_arguments(folder, "5")); });
  std::printf("Long lists, %zu more ids in trucks[] and trailers[] (one run, %.1f MB):\n",
              long_lists.unit_less_listed_ids, static_cast<double>(long_list_save.size()) / 1e6);
  std::printf("  get_fleet %.1f ms\n", long_list_fleet);

  std::printf("Ratios:\n");
  bool all = true;
  all &= report("get_fleet process / grep, filler-heavy", processes[0].fleet / processes[0].grep,
                "<=", 1.5);
  all &= report("get_fleet process / grep, unit-dense", processes[1].fleet / processes[1].grep,
                "<=", 3);
  all &= report("get_fleet speed-up over the literal reference", reference_fleet / base_times.fleet,
                ">=", 50);
  std::printf("  (previews: truck %.1fx, trailer %.1fx over the reference)\n",
              reference_truck / base_times.truck_preview,
              reference_trailer / base_times.trailer_preview);
  all &= report("get_fleet time, filler doubled", double_filler_times.fleet / base_times.fleet,
                "<=", 2);
  all &= report("get_truck_preview time, filler doubled",
                double_filler_times.truck_preview / base_times.truck_preview, "<=", 2);
  all &= report("get_trailer_preview time, filler doubled",
                double_filler_times.trailer_preview / base_times.trailer_preview, "<=", 2);
  all &= report("get_fleet time, fleet doubled", double_fleet_times.fleet / base_times.fleet,
                "<=", 1.15);
  all &= report("get_truck_preview time, fleet doubled",
                double_fleet_times.truck_preview / base_times.truck_preview, "<=", 1.2);
  all &= report("get_trailer_preview time, fleet doubled",
                double_fleet_times.trailer_preview / base_times.trailer_preview, "<=", 1.2);
  all &= report("get_fleet peak memory / save size, filler-heavy",
                static_cast<double>(peak) / static_cast<double>(base.size), "<=", 1.2);
  std::printf("  (unit-dense: %.2f)\n",
              static_cast<double>(dense_peak) / static_cast<double>(dense.size));
  all &= report("peak of a `true` child, MB (the probe's own check)", probe_peak, "<=", 16);
  std::printf("%s\n", all ? "Every target holds." : "Some targets are missed.");
  return all ? 0 : 1;
}

}  // namespace qh

int main(int argc, char** argv) {
  if (argc > 2 && std::string_view(argv[1]) == "--peak-of") return qh::report_peak_of(argv + 2);
  return qh::run_benchmarks();
}
