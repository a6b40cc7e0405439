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
// (a small process reading the file into fresh memory and making one pass over it).
//
// `bench_analysis --peak-of PROGRAM ARGS...` runs the program and prints its peak resident
// memory in KiB: started from this small process rather than from the benchmark, whose
// resident memory a child started straight from it would count as its own.
// `bench_analysis --threads-of PROGRAM ARGS...` runs the program in a PID namespace of its own
// and prints how many threads (and processes) it started, or "refused" when the system gives
// no namespace. `--floor FILE` is the floor's process; `--start-threads N` starts N threads
// and ends, what the thread count is checked against.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_folder.hpp"
#include "detector/fleet_scan.hpp"
#include "dna/dna_capture.hpp"
#include "literal_lookup.hpp"
#include "main/dispatch_command.hpp"
#include "parallel/byte_blocks.hpp"
#include "save_generator.hpp"
#include "stored_forms.hpp"
#include "utils/files.hpp"
#include "utils/text_join.hpp"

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
constexpr int process_repeats = 11;
// The threads the thread count's own check starts.
constexpr int check_threads = 5;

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

// Starts `argv` with stdout on `stdout_fd` (or /dev/null when it is -1) and stdin on
// `stdin_fd` (or this process's when it is -1); its pid.
pid_t start_process(const std::vector<std::string>& arguments, int stdout_fd = -1,
                    int stdin_fd = -1) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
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
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) std::abort();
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

// In a forked child: becomes the program of `argv`, its standard output dropped.
[[noreturn]] void exec_with_output_dropped(char** argv) {
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0 || ::dup2(null, 1) < 0) ::_exit(127);
  ::execvp(argv[0], argv);
  ::_exit(127);
}

// The `--peak-of` process: runs the program with its output dropped, prints its maximum
// resident size in KiB and answers its exit status.
int report_peak_of(char** argv) {
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) exec_with_output_dropped(argv);  // standard output carries the report alone
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return 1;
  std::printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The `--threads-of` process: runs the program as the second process of a new PID namespace,
// whose first is a small init of this program; there every new thread or process takes the
// next pid, so the pid of one more process forked after the program ended tells how many it
// started. Prints that count, or "refused" when no namespace may be made (it needs root).
int report_threads_of(char** argv) {
  if (::unshare(CLONE_NEWPID) != 0) {
    std::printf("refused\n");
    return 0;
  }
  const pid_t init = ::fork();  // pid 1 of the namespace
  if (init < 0) return 1;
  if (init == 0) {
    const pid_t program = ::fork();
    if (program < 0) ::_exit(1);
    if (program == 0) exec_with_output_dropped(argv);
    int status = 0;
    if (::waitpid(program, &status, 0) != program) ::_exit(1);
    const pid_t next = ::fork();
    if (next < 0) ::_exit(1);
    if (next == 0) ::_exit(0);
    ::waitpid(next, nullptr, 0);
    std::printf("%d\n", static_cast<int>(next - program - 1));
    std::fflush(stdout);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  int status = 0;
  if (::waitpid(init, &status, 0) != init) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The `--start-threads` process: starts `count` threads that do nothing and waits for them.
int start_threads(int count) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back([] {});
  for (auto& thread : threads) thread.join();
  return 0;
}

struct LineEnd {
  static qh::ByteMask block(qh::ByteBlock bytes) { return bytes == '\n'; }
  static bool byte(unsigned char byte) { return byte == '\n'; }
};

// The '\n' in the text, counted sixteen bytes at a time: a pass as cheap as a scan can be,
// so that the floor is the reading into fresh memory.
std::size_t count_lines(const char* text, std::size_t size) {
  return qh::count_in_blocks<LineEnd>(std::string_view(text, size));
}

// The `--floor` process: reads the file into fresh memory of its size, counts its lines in
// one pass and prints the count; what any design that holds the whole text pays at least.
int report_floor(const char* path) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (file < 0 || ::fstat(file, &status) != 0) return 1;
  const auto size = static_cast<std::size_t>(status.st_size);
  char* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (text == nullptr) return 1;
  for (std::size_t done = 0; done < size;) {
    const ssize_t got = ::read(file, text + done, size - done);
    if (got <= 0) return 1;
    done += static_cast<std::size_t>(got);
  }
  ::close(file);
  std::printf("%zu\n", count_lines(text, size));
  std::free(text);
  return 0;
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
  Json pack;
};

// Writes `stored` as the save of `save_id`: the generated save `save` in one of its stored
// forms, whose text has `text_size` bytes.
BenchSave write_bench_save_as(const BenchFolder& folder, std::string name, std::string save_id,
                              const SyntheticSaveShape& shape, const SyntheticSave& save,
                              std::string_view stored, std::size_t text_size) {
  folder.write_save(save_id, stored);
  BenchSave written{.name = std::move(name),
                    .save_id = save_id,
                    .shape = shape,
                    .size = text_size,
                    .fleet = slot_arguments(folder, save_id),
                    .truck_preview = {},
                    .trailer_preview = {},
                    .pack = {}};
  written.truck_preview = written.fleet;
  written.truck_preview["truckId"] = save.truck_ids.back();
  written.truck_preview["engineVersion"] = 2;
  written.trailer_preview = written.fleet;
  written.trailer_preview["trailerId"] = save.trailer_ids.front();
  // The archive goes to the mod folder of the bench's game folder; each pack replaces it.
  written.pack = written.truck_preview;
  written.pack["modName"] = "Bench Truck";
  written.pack["author"] = "bench";
  written.pack["language"] = "es";
  return written;
}

BenchSave write_bench_save(const BenchFolder& folder, std::string name, std::string save_id,
                           const SyntheticSaveShape& shape) {
  const SyntheticSave save = generate_save(shape);
  return write_bench_save_as(folder, std::move(name), std::move(save_id), shape, save, save.text,
                             save.text.size());
}

// One generated save as text and in the two encrypted forms, all three holding the same text.
struct EncryptedBenchSaves {
  BenchSave as_text;
  BenchSave encrypted_binary;
  BenchSave encrypted_text;
};

EncryptedBenchSaves write_encrypted_bench_saves(const BenchFolder& folder,
                                                const SyntheticSaveShape& shape) {
  const SyntheticSave save = generate_save(shape);
  const StoredForms forms = stored_forms_of(save.text);
  const std::size_t text_size = forms.decoded_text.size();
  return {
      .as_text =
          write_bench_save_as(folder, "as text", "6", shape, save, forms.decoded_text, text_size),
      .encrypted_binary = write_bench_save_as(folder, "encrypted", "7", shape, save,
                                              forms.encrypted_binary, text_size),
      .encrypted_text = write_bench_save_as(folder, "enc. text", "8", shape, save,
                                            forms.encrypted_text, text_size),
  };
}

struct CommandTimes {
  double fleet = 1e300;
  double truck_preview = 1e300;
  double trailer_preview = 1e300;
};

// The best time of each command on each save, the saves taken in turn in every round, so
// that a busy stretch of the machine weighs on all of them alike. A command runs faster after
// one on the same save (its file and text may still be in the processor's cache, which here
// can hold a whole save) and slower after one on a larger save: each save's turn starts with
// one get_fleet that is not timed, and saves whose times are compared should follow saves of
// about their own size.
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

// The middle and the worst of a figure's runs.
struct Spread {
  double median = 0;
  double worst = 0;
};

Spread spread_of(std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  return {.median = runs[runs.size() / 2], .worst = runs.back()};
}

double process_ms(pid_t child, std::chrono::steady_clock::time_point start,
                  const std::string& what) {
  expect_success(child, what);
  return milliseconds_since(start);
}

// A process that prints one count: its time and the count.
double time_counting_process(const std::vector<std::string>& program, std::size_t& count) {
  const auto start = std::chrono::steady_clock::now();
  std::string printed;
  const pid_t child = start_process_reading_output(program, printed);
  const double ms = process_ms(child, start, program.front());
  count = std::stoull(printed);
  return ms;
}

// One grep pass over the file; what it is compared with everywhere. Every header line ends
// in " {"; a fixed string is grep's fastest way through. Its output goes to a pipe: it
// stops at the first match when it writes to /dev/null.
std::vector<std::string> grep_pass(const BenchFolder& folder, const BenchSave& save) {
  return {"grep", "-c", "-F", "-e", " {", folder.save_path(save.save_id).string()};
}

std::vector<std::string> floor_pass(const BenchFolder& folder, const BenchSave& save) {
  return {"/proc/self/exe", "--floor", folder.save_path(save.save_id).string()};
}

// get_fleet as a process of its own against one grep pass over the same save file, and the
// floor's process beside them, every run of each alternating with the others.
struct ProcessTimes {
  std::vector<double> fleet;
  std::vector<double> grep;
  std::vector<double> floor;
  std::size_t header_lines = 0;  // as grep counts them
  std::size_t lines = 0;         // as the floor counts them

  [[nodiscard]] double ratio() const { return spread_of(fleet).median / spread_of(grep).median; }
  [[nodiscard]] double worst_to_grep() const {
    return spread_of(fleet).worst / spread_of(grep).median;
  }
  [[nodiscard]] double floor_ratio() const {
    return spread_of(floor).median / spread_of(grep).median;
  }
};

std::vector<ProcessTimes> measure_processes(const BenchFolder& folder,
                                            const std::vector<const BenchSave*>& saves) {
  std::vector<ProcessTimes> times(saves.size());
  for (int round = 0; round < process_repeats; ++round) {
    for (std::size_t i = 0; i < saves.size(); ++i) {
      ProcessTimes& save_times = times[i];
      save_times.grep.push_back(
          time_counting_process(grep_pass(folder, *saves[i]), save_times.header_lines));
      const auto start = std::chrono::steady_clock::now();
      const pid_t child = start_process(fleet_command(saves[i]->fleet));
      save_times.fleet.push_back(process_ms(child, start, "qh-call get_fleet"));
      save_times.floor.push_back(
          time_counting_process(floor_pass(folder, *saves[i]), save_times.lines));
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

// While it lives, the calling thread runs on the first two CPUs it may use, as
// `taskset -c 0,1` would set it, and so does every process it starts.
class PinnedToTwoCpus {
 public:
  PinnedToTwoCpus() {
    if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0) std::abort();
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu) {
      if (!CPU_ISSET(cpu, &saved_)) continue;
      CPU_SET(cpu, &two);
      if (!names_.empty()) names_ += ',';
      names_ += std::to_string(cpu);
    }
    if (::sched_setaffinity(0, sizeof two, &two) != 0) std::abort();
  }
  ~PinnedToTwoCpus() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
  PinnedToTwoCpus(const PinnedToTwoCpus&) = delete;
  PinnedToTwoCpus& operator=(const PinnedToTwoCpus&) = delete;

  [[nodiscard]] const std::string& names() const { return names_; }

 private:
  cpu_set_t saved_{};
  std::string names_;
};

// How many threads the program starts, counted from the `--threads-of` process; none when
// the system gives no PID namespace.
std::optional<int> threads_started_by(const std::vector<std::string>& program) {
  std::vector<std::string> probe = {"/proc/self/exe", "--threads-of"};
  probe.insert(probe.end(), program.begin(), program.end());
  std::string printed;
  const pid_t child = start_process_reading_output(probe, printed);
  expect_success(child, "threads of " + program.front());
  if (printed.starts_with("refused")) return std::nullopt;
  return std::stoi(printed);
}

// The text of /proc/<pid>/<name>, empty when it cannot be read.
std::string proc_file(pid_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether the process is blocked reading its standard input: idle, between two commands.
// Without /proc/<pid>/syscall, its main thread being asleep is the nearest sign.
bool waits_for_input(pid_t pid) {
  const std::string syscall = proc_file(pid, "syscall");
  if (!syscall.empty()) {
    return syscall.starts_with(std::to_string(SYS_read) + " 0x0 ");
  }
  const std::string stat = proc_file(pid, "stat");
  const std::size_t name_end = stat.rfind(") ");
  return name_end != std::string::npos && stat.compare(name_end + 2, 1, "S") == 0;
}

// The window's case: qh-call reading requests from its standard input, one process for a
// session of commands, as the window runs them.
class WindowSession {
 public:
  WindowSession() {
    int requests[2];
    int answers[2];
    if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) std::abort();
    pid_ = start_process({QH_CALL_PATH}, answers[1], requests[0]);
    ::close(requests[0]);
    ::close(answers[1]);
    requests_ = requests[1];
    answers_ = answers[0];
    wait_until_idle();
  }
  ~WindowSession() {
    if (requests_ >= 0) ::close(requests_);
    ::close(answers_);
  }
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Runs one command; its time in ms, from the request written to its answer read. The
  // benchmark fails on any answer but a success.
  double run(const std::string& command, const Json& arguments) {
    const std::string request = command + ' ' + arguments.dump() + '\n';
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t written = 0; written < request.size();) {
      const ssize_t put = ::write(requests_, request.data() + written, request.size() - written);
      if (put <= 0) fail(command, "the request could not be written");
      written += static_cast<std::size_t>(put);
    }
    std::string answer;
    char buffer[64 * 1024];
    while (answer.empty() || answer.back() != '\n') {
      const ssize_t got = ::read(answers_, buffer, sizeof buffer);
      if (got <= 0) fail(command, "qh-call ended without an answer");
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    const double ms = milliseconds_since(start);
    if (!answer.starts_with("0 ")) fail(command, answer.substr(0, 300));
    wait_until_idle();
    return ms;
  }

  // Its resident memory now, in bytes (VmRSS).
  [[nodiscard]] std::size_t resident_bytes() const {
    const std::string status = proc_file(pid_, "status");
    const std::size_t at = status.find("VmRSS:");
    if (at == std::string::npos) std::abort();
    return std::stoull(status.substr(at + 6)) * 1024;
  }

  // Ends its input and expects it to end with status 0.
  void finish() {
    ::close(requests_);
    requests_ = -1;
    expect_success(pid_, "qh-call reading its standard input");
  }

 private:
  void wait_until_idle() const {
    const auto start = std::chrono::steady_clock::now();
    while (!waits_for_input(pid_)) {
      if (milliseconds_since(start) > 30'000) fail("qh-call", "it did not come back to its input");
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  [[noreturn]] static void fail(const std::string& command, const std::string& why) {
    std::cerr << "the window's " << command << " failed: " << why << '\n';
    std::exit(1);
  }

  pid_t pid_ = -1;
  int requests_ = -1;
  int answers_ = -1;
};

// The window's commands in the order a click on a vehicle runs them.
constexpr std::array<const char*, 5> window_steps = {
    "get_fleet", "truck preview", "trailer preview", "get_fleet again", "pack_truck"};

struct WindowTimes {
  std::array<std::vector<double>, window_steps.size()> steps;
  std::vector<double> grep;
  std::size_t idle_before = 0;  // the largest resident memory before the first command
  std::size_t held = 0;         // the largest between two commands and after the last

  [[nodiscard]] double ratio(std::size_t step) const {
    return spread_of(steps[step]).median / spread_of(grep).median;
  }
};

// Each save in turn in every round: one grep pass, then a session of the window's commands.
std::vector<WindowTimes> measure_window(const BenchFolder& folder,
                                        const std::vector<const BenchSave*>& saves) {
  std::vector<WindowTimes> times(saves.size());
  for (int round = 0; round < repeats; ++round) {
    for (std::size_t i = 0; i < saves.size(); ++i) {
      const BenchSave& save = *saves[i];
      WindowTimes& t = times[i];
      std::size_t header_lines = 0;
      t.grep.push_back(time_counting_process(grep_pass(folder, save), header_lines));
      WindowSession session;
      t.idle_before = std::max(t.idle_before, session.resident_bytes());
      const std::array<std::pair<const char*, const Json*>, window_steps.size()> commands = {{
          {"get_fleet", &save.fleet},
          {"get_truck_preview", &save.truck_preview},
          {"get_trailer_preview", &save.trailer_preview},
          {"get_fleet", &save.fleet},
          {"pack_truck", &save.pack},
      }};
      for (std::size_t step = 0; step < commands.size(); ++step) {
        t.steps[step].push_back(session.run(commands[step].first, *commands[step].second));
        t.held = std::max(t.held, session.resident_bytes());
      }
      session.finish();
    }
  }
  for (std::size_t i = 0; i < saves.size(); ++i) {
    const WindowTimes& t = times[i];
    const Spread grep = spread_of(t.grep);
    std::printf("  %-13s grep -c %7.1f / %7.1f ms\n", saves[i]->name.c_str(), grep.median,
                grep.worst);
    for (std::size_t step = 0; step < window_steps.size(); ++step) {
      const Spread command = spread_of(t.steps[step]);
      std::printf("    %-17s %7.1f / %7.1f ms, %.2fx grep (worst %.2fx)\n", window_steps[step],
                  command.median, command.worst, t.ratio(step), command.worst / grep.median);
    }
    std::printf(
        "    resident memory: %.1f MB before the first command, at most %.1f MB after one\n",
        static_cast<double>(t.idle_before) / 1e6, static_cast<double>(t.held) / 1e6);
  }
  return times;
}

// What the window may hold between commands for a save of `size` bytes, in MB.
double held_memory_bound_mb(std::size_t size) { return 1.3 * static_cast<double>(size) / 1e6 + 40; }

// This process's anonymous memory in huge pages, in KiB.
std::size_t anonymous_huge_kib() {
  const std::string rollup = proc_file(::getpid(), "smaps_rollup");
  const std::size_t at = rollup.find("AnonHugePages:");
  return at == std::string::npos ? 0 : std::stoull(rollup.substr(at + 14));
}

// The first touch of a fresh anonymous mapping, one write per 4 KiB page.
struct FirstTouch {
  double ms_per_mib = 0;
  std::size_t huge_mib = 0;  // how much of the mapping the kernel gave in huge pages
};

constexpr std::size_t first_touch_size = 256u << 20;

// The best of three fresh mappings; with `huge_pages` they are advised for huge pages, else
// advised against them.
FirstTouch first_touch(bool huge_pages) {
  FirstTouch best{.ms_per_mib = 1e300, .huge_mib = 0};
  for (int run = 0; run < 3; ++run) {
    constexpr std::size_t size = first_touch_size;
    constexpr std::size_t huge_page = 2u << 20;
    void* mapping = ::mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    // Aligned to a huge page, so that the hint can take effect from the first byte.
    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    char* block = reinterpret_cast<char*>((address + huge_page - 1) & ~(huge_page - 1));
    ::madvise(block, size, huge_pages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    const std::size_t huge_before = anonymous_huge_kib();
    const double ms = once_ms([&] {
      for (std::size_t at = 0; at < size; at += 4096) static_cast<volatile char*>(block)[at] = 1;
    });
    const std::size_t huge_kib = anonymous_huge_kib() - huge_before;
    ::munmap(mapping, size + huge_page);
    const double ms_per_mib = ms / static_cast<double>(size >> 20);
    if (ms_per_mib < best.ms_per_mib) best = {.ms_per_mib = ms_per_mib, .huge_mib = huge_kib >> 10};
  }
  return best;
}

// The shape with the filler that brings it to about `total` bytes.
SyntheticSaveShape with_filler_for(std::size_t total, SyntheticSaveShape shape) {
  shape.filler_bytes = 0;
  const std::size_t unfilled = generate_save(shape).text.size();
  shape.filler_bytes = total > unfilled ? total - unfilled : 0;
  return shape;
}

bool report(const std::string& what, double value, std::string_view comparison, double target) {
  const bool holds = comparison == ">="   ? value >= target
                     : comparison == "==" ? value == target
                                          : value <= target;
  std::printf("  %-62s %8.2f  (target %s %.2f)  %s\n", what.c_str(), value,
              std::string(comparison).c_str(), target, holds ? "holds" : "MISSED");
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

// The unit-dense save as the game stores it by default, against the same save as text: the
// window's case, get_fleet as a process, the peak of one get_fleet in both encrypted forms
// and the threads it starts on two CPUs. True when every goal holds.
bool measure_encrypted_case(const BenchFolder& folder, const SyntheticSaveShape& shape) {
  const EncryptedBenchSaves saves = write_encrypted_bench_saves(folder, shape);
  std::printf(
      "The unit-dense save encrypted (binary inside, %.1f MB of text) beside the same save as "
      "text, the window's case (median / worst of %d rounds):\n",
      static_cast<double>(saves.as_text.size) / 1e6, repeats);
  const std::vector<WindowTimes> window =
      measure_window(folder, {&saves.as_text, &saves.encrypted_binary});
  std::printf("get_fleet as a process (median / worst of %d rounds, in turn):\n", process_repeats);
  const std::vector<ProcessTimes> processes =
      measure_processes(folder, {&saves.as_text, &saves.encrypted_binary});
  std::optional<int> threads;
  {
    const PinnedToTwoCpus pinning;
    threads = threads_started_by(fleet_command(saves.encrypted_binary.fleet));
  }
  const auto peak_to_text = [&](const BenchSave& save) {
    return static_cast<double>(peak_memory_of(fleet_command(save.fleet))) /
           static_cast<double>(save.size);
  };
  const double text_peak = peak_to_text(saves.as_text);
  const double binary_inside_peak = peak_to_text(saves.encrypted_binary);
  const double text_inside_peak = peak_to_text(saves.encrypted_text);
  std::printf("  get_fleet peak / text: as text %.2f, binary inside %.2f, text inside %.2f\n",
              text_peak, binary_inside_peak, text_inside_peak);

  std::printf("Ratios, encrypted / the same save as text:\n");
  const auto median_of = [](const std::vector<double>& runs) { return spread_of(runs).median; };
  const auto window_ratio = [&](std::size_t step) {
    return median_of(window[1].steps[step]) / median_of(window[0].steps[step]);
  };
  bool all = report("window's get_fleet (1st), encrypted / text", window_ratio(0), "<=", 1.6);
  constexpr std::array<const char*, 3> later = {"truck preview (2nd)", "trailer preview (3rd)",
                                                "get_fleet again (4th)"};
  for (std::size_t step = 1; step <= later.size(); ++step) {
    all &= report(join_text("window's ", later[step - 1], ", encrypted / text"), window_ratio(step),
                  "<=", 1.1);
  }
  all &= report("window's memory between commands, MB, encrypted",
                static_cast<double>(window[1].held) / 1e6,
                "<=", held_memory_bound_mb(saves.encrypted_binary.size));
  all &= report("get_fleet process, encrypted / text (medians)",
                median_of(processes[1].fleet) / median_of(processes[0].fleet), "<=", 1.6);
  all &= report("get_fleet peak / text, binary inside encryption", binary_inside_peak, "<=", 1.6);
  all &= report("get_fleet peak / text, text inside encryption", text_inside_peak, "<=", 1.6);
  if (threads) {
    all &= report("threads one encrypted get_fleet pinned to 2 CPUs starts", *threads, "<=", 6);
  } else {
    std::printf("  threads one encrypted get_fleet pinned to 2 CPUs starts: not measured\n");
  }
  return all;
}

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

  std::printf(
      "Commands through dispatch_command (best of %d rounds, the saves in turn, each turn "
      "after one untimed get_fleet):\n",
      repeats);
  // The fleet-doubled save, of the base save's size, right after the base save.
  const std::vector<CommandTimes> times =
      measure_in_turn({&base, &double_fleet, &double_filler, &dense});
  const CommandTimes& base_times = times[0];
  const CommandTimes& double_fleet_times = times[1];
  const CommandTimes& double_filler_times = times[2];

  std::printf(
      "The window's case, one qh-call reading its standard input per save and round "
      "(median / worst of %d rounds, against one grep pass in the same rounds):\n",
      repeats);
  const std::vector<WindowTimes> window = measure_window(folder, {&base, &dense});

  std::printf(
      "get_fleet as a process against one grep pass and the floor's process "
      "(median / worst of %d rounds, in turn):\n",
      process_repeats);
  const std::vector<ProcessTimes> processes = measure_processes(folder, {&base, &dense});
  std::vector<ProcessTimes> pinned;
  std::optional<int> pinned_threads;
  std::optional<int> dense_pinned_threads;
  std::optional<int> counted_check_threads;
  {
    const PinnedToTwoCpus pinning;
    std::printf("The same pinned to CPUs %s, grep pinned the same way:\n", pinning.names().c_str());
    pinned = measure_processes(folder, {&base, &dense});
    pinned_threads = threads_started_by(fleet_command(base.fleet));
    dense_pinned_threads = threads_started_by(fleet_command(dense.fleet));
    counted_check_threads =
        threads_started_by({"/proc/self/exe", "--start-threads", std::to_string(check_threads)});
  }
  const std::optional<int> unpinned_threads = threads_started_by(fleet_command(base.fleet));
  if (pinned_threads) {
    std::printf(
        "  threads one get_fleet starts: pinned %d (unit-dense %d), unpinned %d (of %u CPUs)\n",
        *pinned_threads, *dense_pinned_threads, unpinned_threads.value_or(-1),
        std::thread::hardware_concurrency());
  } else {
    std::printf("  threads one get_fleet starts: not measured (no PID namespace is given)\n");
  }
  const FirstTouch small_pages = first_touch(false);
  const FirstTouch huge_pages = first_touch(true);
  std::printf(
      "Fresh memory, first touch (best of 3 mappings of %zu MiB): %.3f ms per MiB in 4 KiB pages "
      "(%.2f us a page); %.3f ms per MiB with a huge-page hint (%zu MiB in huge pages)\n",
      first_touch_size >> 20, small_pages.ms_per_mib, small_pages.ms_per_mib * 1000 / 256,
      huge_pages.ms_per_mib, huge_pages.huge_mib);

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
  const std::array<const char*, 2> save_names = {"filler-heavy", "unit-dense"};
  // The window's first command, then the three after it; the pack is printed above.
  constexpr std::array<double, 2> first_command_goal = {1.5, 2};
  constexpr std::array<double, 2> later_command_goal = {1.0, 1.3};
  constexpr std::array<const char*, 4> ordinals = {"1st", "2nd", "3rd", "4th"};
  for (std::size_t i = 0; i < window.size(); ++i) {
    all &= report(
        join_text("window's ", window_steps[0], " (", ordinals[0], ") / grep, ", save_names[i]),
        window[i].ratio(0), "<=", first_command_goal[i]);
    for (std::size_t step = 1; step <= 3; ++step) {
      all &= report(join_text("window's ", window_steps[step], " (", ordinals[step], ") / grep, ",
                              save_names[i]),
                    window[i].ratio(step), "<=", later_command_goal[i]);
    }
  }
  all &= report("window's memory between commands, MB, filler-heavy",
                static_cast<double>(window[0].held) / 1e6, "<=", held_memory_bound_mb(base.size));
  all &= report("window's memory between commands, MB, unit-dense",
                static_cast<double>(window[1].held) / 1e6, "<=", held_memory_bound_mb(dense.size));
  std::printf("  (bound: 1.3 x the save + 40 MB)\n");
  all &=
      report("get_fleet process / grep, filler-heavy (medians)", processes[0].ratio(), "<=", 1.5);
  all &= report("get_fleet process / grep, unit-dense (medians)", processes[1].ratio(), "<=", 2);
  for (std::size_t i = 0; i < processes.size(); ++i) {
    all &= report(join_text("get_fleet process, worst of ", process_repeats, " / median grep, ",
                            save_names[i]),
                  processes[i].worst_to_grep(), "<=", 3);
  }
  all &=
      report("get_fleet process / grep pinned to 2 CPUs, filler-heavy", pinned[0].ratio(), "<=", 2);
  std::printf("  (unit-dense pinned: %.2f)\n", pinned[1].ratio());
  if (pinned_threads) {
    all &= report("threads one get_fleet pinned to 2 CPUs starts, filler-heavy", *pinned_threads,
                  "<=", 6);
    all &= report("threads one get_fleet pinned to 2 CPUs starts, unit-dense",
                  *dense_pinned_threads, "<=", 6);
    all &= report(join_text("threads counted for a program that starts ", check_threads),
                  *counted_check_threads, "==", check_threads);
  } else {
    std::printf("  threads one get_fleet pinned to 2 CPUs starts: not measured\n");
  }
  std::printf("  (floor / grep: filler-heavy %.2f, unit-dense %.2f)\n", processes[0].floor_ratio(),
              processes[1].floor_ratio());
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
  all &= measure_encrypted_case(folder, dense.shape);
  std::printf("%s\n", all ? "Every target holds." : "Some targets are missed.");
  return all ? 0 : 1;
}

}  // namespace qh

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc > 2 && mode == "--peak-of") return qh::report_peak_of(argv + 2);
  if (argc > 2 && mode == "--threads-of") return qh::report_threads_of(argv + 2);
  if (argc == 3 && mode == "--floor") return qh::report_floor(argv[2]);
  if (argc == 3 && mode == "--start-threads") return qh::start_threads(std::atoi(argv[2]));
  return qh::run_benchmarks();
}
