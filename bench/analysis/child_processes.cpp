/*
 * Spawns benchmark child processes, with optional redirection of stdin and stdout, and can collect
 * a child's whole stdout through a pipe. It also checks a child's exit status and reads files
 * under /proc for a pid. `start_process_reading_output` returns without waiting, so the caller
 * still has to reap the child, for example with `expect_success`.
 */
#include "child_processes.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

extern char** environ;

namespace qh {

pid_t start_process(const std::vector<std::string>& arguments, int stdout_fd, int stdin_fd) {
  std::vector<char*> argv;
  // The const_cast is needed because posix_spawnp takes `char* const[]`. The strings stay alive
  // for the call since `arguments` outlives it.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
  if (stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  } else {
    // Without a descriptor, the child's stdout goes to /dev/null and stays out of the benchmark's
    // own printout.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  pid_t child = 0;
  // Any spawn failure aborts the benchmark. posix_spawnp looks argv[0] up in PATH.
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

pid_t start_process_reading_output(const std::vector<std::string>& arguments, std::string& output) {
  int pipe_ends[2];
  // O_CLOEXEC keeps the read end out of the child; the dup2 onto fd 1 gives the child a copy
  // without the flag.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) std::abort();
  const pid_t child = start_process(arguments, pipe_ends[1]);
  ::close(pipe_ends[1]);
  char buffer[64];
  // Reads until end of file; a read error also ends the loop, leaving whatever output has arrived
  // so far.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  return child;
}

void expect_success(pid_t child, const std::string& what) {
  int status = 0;
  // A failed wait, a death by signal and a nonzero exit all end the benchmark with status 1.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << what << " failed\n";
    std::exit(1);
  }
}

std::string proc_file(pid_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace qh
