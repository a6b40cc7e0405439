// Runs get_fleet, get_truck_preview and get_trailer_preview through dispatch_command on
// generated text saves, next to the same scans done with one literal pattern search per unit
// lookup, and prints the figures and the ratios the unit index is held to.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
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
constexpr std::uint64_t seed = 20250601;
constexpr int repeats = 5;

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
  void write_save(const std::string& text) const {
    const fs::path slot = game_dir() / "profiles" / "bench" / "save" / "1";
    fs::create_directories(slot);
    if (!write_file_replacing(slot / "game.sii", text)) std::abort();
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

// The peak resident memory, in bytes, of qh-call running one command in a process of its own.
std::size_t peak_memory_of(const std::string& command, const Json& arguments) {
  const std::string json = arguments.dump();
  std::vector<char*> argv = {const_cast<char*>(QH_CALL_PATH), const_cast<char*>(command.c_str()),
                             const_cast<char*>(json.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (posix_spawn(&child, QH_CALL_PATH, &actions, nullptr, argv.data(), environ) != 0) {
    std::abort();
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "qh-call " << command << " failed\n";
    std::exit(1);
  }
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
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

// The filler that brings a save of this fleet to about `total` bytes.
std::size_t filler_for(std::size_t total, std::size_t trucks, std::size_t trailers) {
  const std::size_t fleet_size =
      generate_save({.seed = seed, .filler_bytes = 0, .trucks = trucks, .trailers = trailers})
          .text.size();
  return total > fleet_size ? total - fleet_size : 0;
}

bool report(const char* what, double value, const char* comparison, double target) {
  const bool holds = comparison[0] == '>' ? value >= target : value <= target;
  std::printf("  %-52s %8.2f  (target %s %.2f)  %s\n", what, value, comparison, target,
              holds ? "holds" : "MISSED");
  return holds;
}

}  // namespace

int run_benchmarks() {
  BenchFolder folder;
  const std::size_t filler = filler_for(target_size, 300, 300);
  std::printf("Commands through dispatch_command (best of %d runs):\n", repeats);
  const SyntheticSaveShape base_shape{
      .seed = seed, .filler_bytes = filler, .trucks = 300, .trailers = 300};
  Measured base = measure(folder, base_shape);

  // Memory of get_fleet in a process of its own, against the size of the save.
  const std::size_t peak = peak_memory_of("get_fleet", slot_arguments(folder));

  const Measured double_filler =
      measure(folder, {.seed = seed, .filler_bytes = 2 * filler, .trucks = 300, .trailers = 300});
  const Measured double_fleet = measure(folder, {.seed = seed,
                                                 .filler_bytes = filler_for(target_size, 600, 600),
                                                 .trucks = 600,
                                                 .trailers = 600});
  // The base case again, last: the first runs of a process pay for warming the machine up.
  const Measured base_again = measure(folder, base_shape);
  base.times.fleet = std::min(base.times.fleet, base_again.times.fleet);
  base.times.truck_preview = std::min(base.times.truck_preview, base_again.times.truck_preview);
  base.times.trailer_preview =
      std::min(base.times.trailer_preview, base_again.times.trailer_preview);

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
                "<=", 1.2);
  all &= report("get_truck_preview time, fleet doubled",
                double_fleet.times.truck_preview / base.times.truck_preview, "<=", 1.2);
  all &= report("get_trailer_preview time, fleet doubled",
                double_fleet.times.trailer_preview / base.times.trailer_preview, "<=", 1.2);
  all &= report("get_fleet peak memory / save size",
                static_cast<double>(peak) / static_cast<double>(base.size), "<=", 3);
  std::printf("%s\n", all ? "Every target holds." : "Some targets are missed.");
  return 0;
}

}  // namespace qh

int main() { return qh::run_benchmarks(); }
