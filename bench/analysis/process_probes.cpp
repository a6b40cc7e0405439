#include "process_probes.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "child_processes.hpp"

namespace qh {

namespace {

// In a forked child: becomes the program of `argv`, its standard output dropped.
[[noreturn]] void exec_with_output_dropped(char** argv) {
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0 || ::dup2(null, 1) < 0) ::_exit(127);
  ::execvp(argv[0], argv);
  ::_exit(127);
}

// This benchmark started again in `mode` on `program`; what it prints.
std::string probe_output(const char* mode, const std::vector<std::string>& program,
                         const std::string& what) {
  std::vector<std::string> probe = {"/proc/self/exe", mode};
  probe.insert(probe.end(), program.begin(), program.end());
  std::string printed;
  const pid_t child = start_process_reading_output(probe, printed);
  expect_success(child, what + program.front());
  return printed;
}

}  // namespace

std::size_t peak_memory_of(const std::vector<std::string>& program) {
  return std::stoull(probe_output("--peak-of", program, "peak memory of ")) * 1024;
}

std::optional<int> threads_started_by(const std::vector<std::string>& program) {
  const std::string printed = probe_output("--threads-of", program, "threads of ");
  if (printed.starts_with("refused")) return std::nullopt;
  return std::stoi(printed);
}

double probe_check_mb() {
  std::vector<char> held(200u << 20, 1);
  const double peak = static_cast<double>(peak_memory_of({"true"})) / 1e6;
  std::printf("  a `true` child while this process holds %zu MB: %.1f MB\n", held.size() >> 20,
              peak);
  return peak;
}

std::vector<std::string> thread_check_program() {
  return {"/proc/self/exe", "--start-threads", std::to_string(check_threads)};
}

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

// The program runs as the second process of a new PID namespace, whose first is a small init
// of this program; there every new thread or process takes the next pid, so the pid of one
// more process forked after the program ended tells how many it started.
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

int start_threads(int count) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back([] {});
  for (auto& thread : threads) thread.join();
  return 0;
}

}  // namespace qh
