#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qh {

// Starts `arguments` with stdout on `stdout_fd` (or /dev/null when it is -1) and stdin on
// `stdin_fd` (or this process's when it is -1); its pid.
pid_t start_process(const std::vector<std::string>& arguments, int stdout_fd = -1,
                    int stdin_fd = -1);

// Starts `arguments` with stdout on a pipe and reads all it prints into `output`; its pid.
pid_t start_process_reading_output(const std::vector<std::string>& arguments, std::string& output);

// Waits for the child and ends the benchmark, naming `what`, unless it exited with status 0.
void expect_success(pid_t child, const std::string& what);

// The text of /proc/<pid>/<name>, empty when it cannot be read.
std::string proc_file(pid_t pid, const char* name);

}  // namespace qh
