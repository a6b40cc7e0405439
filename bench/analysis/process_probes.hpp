#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qh {

// Probes of a program run as a process of its own, each through this benchmark started again
// in a small mode of its own, so that nothing of the benchmark's own memory or threads counts.

// The peak resident memory of the program, in bytes.
std::size_t peak_memory_of(const std::vector<std::string>& program);

// How many threads (and processes) the program starts; nothing when the system gives no PID
// namespace.
std::optional<int> threads_started_by(const std::vector<std::string>& program);

// The peak probe's own check: the peak of a `true` child, in MB, measured while this process
// holds 200 MB; it must show almost nothing. Prints what it measured.
double probe_check_mb();

// The threads the thread count's own check starts, through `--start-threads`.
inline constexpr int check_threads = 5;

// The program that starts `check_threads` threads and ends, what the thread count is checked
// against.
std::vector<std::string> thread_check_program();

// The modes, given the arguments after the mode's name.
// `--peak-of PROGRAM ARGS...`: runs the program with its output dropped, prints its maximum
// resident size in KiB and answers its exit status.
int report_peak_of(char** argv);
// `--threads-of PROGRAM ARGS...`: prints how many threads and processes the program started,
// or "refused" when no PID namespace may be made (it needs root).
int report_threads_of(char** argv);
// `--start-threads N`: starts N threads that do nothing and waits for them.
int start_threads(int count);

}  // namespace qh
