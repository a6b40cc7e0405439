/*
 * Times the window's case: for each save in each round, one grep pass is timed, then a fresh
 * qh-call process is started on two pipes and the five window commands are sent to it one line at
 * a time. Each command is timed from writing its request to reading a newline-ended answer. After
 * each answer the session waits until the process is blocked reading its input again, so the
 * resident memory sampled then is what it holds between commands. Times collect per save in
 * WindowTimes and are printed as median and worst.
 */
#include "window_session.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <utility>

#include "child_processes.hpp"
#include "process_timing.hpp"

namespace qh {

namespace {

// Whether the process is blocked reading its standard input: idle, between two commands.
// Without /proc/<pid>/syscall, its main thread being asleep is the nearest sign.
bool waits_for_input(pid_t pid) {
  // When this file gives text, a read on descriptor 0 shows as the read syscall's number followed
  // by 0x0.
  const std::string syscall = proc_file(pid, "syscall");
  if (!syscall.empty()) {
    return syscall.starts_with(std::to_string(SYS_read) + " 0x0 ");
  }
  // The name in stat sits in parentheses and may itself hold ") ", so the last one is searched;
  // the state letter after it is S while the process sleeps.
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
    // Close-on-exec keeps the parent's ends out of an exec'd child; a stray write end of requests
    // there would stop finish from ever ending its input.
    if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) std::abort();
    pid_ = start_process({QH_CALL_PATH}, answers[1], requests[0]);
    ::close(requests[0]);
    ::close(answers[1]);
    // The parent's copies of the child's ends were closed just above, so a read of answers returns
    // 0 once qh-call exits.
    requests_ = requests[1];
    answers_ = answers[0];
    // Waiting here keeps start-up out of the first command's time and makes the first resident
    // reading an idle one.
    wait_until_idle();
  }
  ~WindowSession() {
    // finish has already closed it and set it to -1.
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
    // A pipe may deliver the one-line answer in pieces, so reads go on until the text ends with a
    // newline.
    while (answer.empty() || answer.back() != '\n') {
      const ssize_t got = ::read(answers_, buffer, sizeof buffer);
      if (got <= 0) fail(command, "qh-call ended without an answer");
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    const double ms = milliseconds_since(start);
    if (!answer.starts_with("0 ")) fail(command, answer.substr(0, 300));
    // Outside the timed span: the next command starts from idle, and held is sampled between
    // commands.
    wait_until_idle();
    return ms;
  }

  // Its resident memory now, in bytes (VmRSS).
  [[nodiscard]] std::size_t resident_bytes() const {
    const std::string status = proc_file(pid_, "status");
    const std::size_t at = status.find("VmRSS:");
    if (at == std::string::npos) std::abort();
    // VmRSS is given in kB; stoull skips the spaces and stops at " kB", so "VmRSS:   20480 kB"
    // gives 20,971,520 bytes.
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

}  // namespace

std::vector<WindowTimes> measure_window(const BenchFolder& folder,
                                        const std::vector<const BenchSave*>& saves) {
  std::vector<WindowTimes> times(saves.size());
  for (int round = 0; round < repeats; ++round) {
    for (std::size_t i = 0; i < saves.size(); ++i) {
      const BenchSave& save = *saves[i];
      WindowTimes& t = times[i];
      std::size_t header_lines = 0;
      t.grep.push_back(time_counting_process(grep_pass(folder, save), header_lines));
      // A new process for each save in each round, so every session is timed from a fresh start.
      WindowSession session;
      t.idle_before = std::max(t.idle_before, session.resident_bytes());
      // The order must match window_steps: get_fleet runs a second time after both previews.
      const std::array<std::pair<const char*, const Json*>, window_steps.size()> commands = {{
          {"get_fleet", &save.fleet},
          {"get_truck_preview", &save.truck_preview},
          {"get_trailer_preview", &save.trailer_preview},
          {"get_fleet", &save.fleet},
          {"pack_truck", &save.pack},
      }};
      for (std::size_t step = 0; step < commands.size(); ++step) {
        t.steps[step].push_back(session.run(commands[step].first, *commands[step].second));
        // held is the largest reading across every step of every round.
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

}  // namespace qh
