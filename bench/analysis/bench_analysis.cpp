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
constexpr int repeats = 5;
// Process runs alternate with the grep runs they are compared with.
constexpr int process_repeats = 7;

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The best time of a few runs: the machine's other load only ever adds time.
double best_ms(const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(milliseconds_since(start));
  }
  return *std::min_element(times.begin(), times.end());
}

double once_ms(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return milliseconds_since(start);
}

// A folder laid out as a game's save tree, removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "qh-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "data");
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path game_dir() const { return root_ / "game"; }
  fs::path save_path() const {
    return game_dir() / "profiles" / "bench" / "save" / "1" / "game.sii";
  }
  void write_save(const std::string& text) const {
    fs::create_directories(save_path().parent_path());
    if (!write_file_replacing(save_path(), text)) std::abort();
  }

 private:
  fs::path root_;
};

Json slot_arguments(const BenchFolder& folder) {
  return Json{{"game", "ETS2"},
              {"profileId", "bench"},
              {"saveId", "1"},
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
  int report[2];
  if (::pipe(report) != 0) std::abort();
  const pid_t child = start_process(probe, report[1]);
  ::close(report[1]);
  std::string kib;
  char buffer[64];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) kib.append(buffer, got);
  ::close(report[0]);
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

// One get_fleet process against one grep pass over the same save, the two alternating.
struct ProcessTimes {
  double fleet = 0;
  double grep = 0;
  std::size_t header_lines = 0;  // as grep counts them
};

double process_ms(pid_t child, std::chrono::steady_clock::time_point start,
                  const std::string& what) {
  expect_success(child, what);
  return milliseconds_since(start);
}

ProcessTimes time_fleet_process(const BenchFolder& folder) {
  // Every header line ends in " {"; a fixed-string search is grep's fastest way through.
  const std::vector<std::string> grep = {"grep", "-c", "-F",
                                         "-e",   " {", folder.save_path().string()};
  const std::vector<std::string> fleet = fleet_command(slot_arguments(folder));
  std::vector<double> fleet_times;
  std::vector<double> grep_times;
  ProcessTimes times;
  for (int i = 0; i < process_repeats; ++i) {
    // grep's output goes to a pipe: it stops at the first match when it writes to /dev/null.
    int output[2];
    if (::pipe(output) != 0) std::abort();
    auto start = std::chrono::steady_clock::now();
    const pid_t grep_child = start_process(grep, output[1]);
    ::close(output[1]);
    std::string count;
    char buffer[64];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) {
      count.append(buffer, got);
    }
    ::close(output[0]);
    grep_times.push_back(process_ms(grep_child, start, "grep"));
    times.header_lines = std::stoull(count);
    start = std::chrono::steady_clock::now();
    fleet_times.push_back(process_ms(start_process(fleet), start, "qh-call get_fleet"));
  }
  times.fleet = *std::min_element(fleet_times.begin(), fleet_times.end());
  times.grep = *std::min_element(grep_times.begin(), grep_times.end());
  return times;
}

struct CommandTimes {
  double fleet = 0;
  double truck_preview = 0;
  double trailer_preview = 0;
};

struct Measured {
  std::size_t size = 0;
  CommandTimes times;
};

Measured measure(const BenchFolder& folder, const SyntheticSaveShape& shape) {
  SyntheticSave save = generate_save(shape);
  folder.write_save(save.text);
  Measured measured{.size = save.text.size(), .times = {}};
  const Json slot = slot_arguments(folder);
  Json truck = slot;
  truck["truckId"] = save.truck_ids.back();
  truck["engineVersion"] = 2;
  Json trailer = slot;
  trailer["trailerId"] = save.trailer_ids.front();
  save = {};  // the commands read the file; the generator's copy is not part of their memory
  measured.times.fleet = best_ms([&] { run("get_fleet", slot); });
  measured.times.truck_preview = best_ms([&] { run("get_truck_preview", truck); });
  measured.times.trailer_preview = best_ms([&] { run("get_trailer_preview", trailer); });
  std::printf(
      "  %6.1f MB, %zu trucks, %zu trailers: get_fleet %8.1f ms, get_truck_preview %8.1f ms, "
      "get_trailer_preview %8.1f ms\n",
      static_cast<double>(measured.size) / 1e6, shape.trucks, shape.trailers, measured.times.fleet,
      measured.times.truck_preview, measured.times.trailer_preview);
  return measured;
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

// get_fleet as a process of its own against grep on the save the folder holds.
ProcessTimes measure_process(const BenchFolder& folder, const char* what) {
  const ProcessTimes times = time_fleet_process(folder);
  std::printf("  %-13s get_fleet %8.1f ms, grep -c %8.1f ms (%zu header lines), ratio %.2f\n", what,
              times.fleet, times.grep, times.header_lines, times.fleet / times.grep);
  return times;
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
  std::printf("Commands through dispatch_command (best of %d runs):\n", repeats);
  const SyntheticSaveShape base_shape =
      with_filler_for(target_size, {.seed = seed, .trucks = 300, .trailers = 300});
  Measured base = measure(folder, base_shape);

  std::printf("get_fleet as a process against one grep pass (best of %d alternating runs):\n",
              process_repeats);
  const ProcessTimes base_process = measure_process(folder, "filler-heavy");
  // Memory of get_fleet in a process of its own, against the size of the save.
  const std::size_t peak = peak_memory_of(fleet_command(slot_arguments(folder)));

  const Measured double_filler = measure(
      folder,
      {.seed = seed, .filler_bytes = 2 * base_shape.filler_bytes, .trucks = 300, .trailers = 300});
  const Measured double_fleet =
      measure(folder, with_filler_for(target_size, {.seed = seed, .trucks = 600, .trailers = 600}));
  // The base case again, last: the first runs of a process pay for warming the machine up.
  const Measured base_again = measure(folder, base_shape);
  base.times.fleet = std::min(base.times.fleet, base_again.times.fleet);
  base.times.truck_preview = std::min(base.times.truck_preview, base_again.times.truck_preview);
  base.times.trailer_preview =
      std::min(base.times.trailer_preview, base_again.times.trailer_preview);

  // A long run's profile: small units close together, few of them the player's.
  const SyntheticSaveShape dense_shape = with_filler_for(
      dense_target_size, {.seed = seed, .trucks = 50, .trailers = 50, .other_vehicles = 14'950});
  std::printf("Unit-dense save:\n");
  const Measured dense = measure(folder, dense_shape);
  const ProcessTimes dense_process = measure_process(folder, "unit-dense");
  const std::size_t dense_peak = peak_memory_of(fleet_command(slot_arguments(folder)));

  std::printf("Peak memory, measured from a small process of its own:\n");
  const double probe_peak = probe_check_mb();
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
  folder.write_save(long_list_save);
  const double long_list_fleet = once_ms([&] { run("get_fleet", slot_arguments(folder)); });
  std::printf("Long lists, %zu more ids in trucks[] and trailers[] (one run, %.1f MB):\n",
              long_lists.unit_less_listed_ids, static_cast<double>(long_list_save.size()) / 1e6);
  std::printf("  get_fleet %.1f ms\n", long_list_fleet);

  std::printf("Ratios:\n");
  bool all = true;
  all &= report("get_fleet process / grep, filler-heavy", base_process.fleet / base_process.grep,
                "<=", 1.5);
  all &= report("get_fleet process / grep, unit-dense", dense_process.fleet / dense_process.grep,
                "<=", 3);
  all &= report("get_fleet speed-up over the literal reference", reference_fleet / base.times.fleet,
                ">=", 50);
  std::printf("  (previews: truck %.1fx, trailer %.1fx over the reference)\n",
              reference_truck / base.times.truck_preview,
              reference_trailer / base.times.trailer_preview);
  all &= report("get_fleet time, filler doubled", double_filler.times.fleet / base.times.fleet,
                "<=", 2);
  all &= report("get_truck_preview time, filler doubled",
                double_filler.times.truck_preview / base.times.truck_preview, "<=", 2);
  all &= report("get_trailer_preview time, filler doubled",
                double_filler.times.trailer_preview / base.times.trailer_preview, "<=", 2);
  all &= report("get_fleet time, fleet doubled", double_fleet.times.fleet / base.times.fleet,
                "<=", 1.15);
  all &= report("get_truck_preview time, fleet doubled",
                double_fleet.times.truck_preview / base.times.truck_preview, "<=", 1.2);
  all &= report("get_trailer_preview time, fleet doubled",
                double_fleet.times.trailer_preview / base.times.trailer_preview, "<=", 1.2);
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
