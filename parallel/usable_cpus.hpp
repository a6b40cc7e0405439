#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace qh {

// The CPUs a cgroup v2 "cpu.max" grants: its quota over its period ("150000 100000" is 1.5
// CPUs), rounded up. Nothing for "max" (no limit) and for any text that is not two numbers.
[[nodiscard]] inline std::optional<unsigned> cpu_max_limit(std::string_view cpu_max) {
  if (cpu_max.ends_with('\n')) cpu_max.remove_suffix(1);
  const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
    std::uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
  };
  const std::size_t blank = cpu_max.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto quota = number(cpu_max.substr(0, blank));
  const auto period = number(cpu_max.substr(blank + 1));
  if (!quota || !period || *period == 0) return std::nullopt;
  const std::uint64_t cpus = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<unsigned>(
      std::clamp<std::uint64_t>(cpus, 1, std::numeric_limits<unsigned>::max()));
}

namespace usable_cpus_detail {

// A small file of the kernel's, whole; nothing when it cannot be read.
inline std::optional<std::string> read_small_file(const std::string& path) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(file);
  return text;
}

// This process's cgroup v2 path, the "0::" line of /proc/self/cgroup.
inline std::optional<std::string> own_cgroup_path() {
  const auto listing = read_small_file("/proc/self/cgroup");
  if (!listing) return std::nullopt;
  constexpr std::string_view unified = "0::";
  for (std::size_t line = 0; line < listing->size();) {
    const std::size_t end = std::min(listing->find('\n', line), listing->size());
    const std::string_view text = std::string_view(*listing).substr(line, end - line);
    if (text.starts_with(unified)) return std::string(text.substr(unified.size()));
    line = end + 1;
  }
  return std::nullopt;
}

}  // namespace usable_cpus_detail

// The least CPU quota of this process's cgroup and the cgroups above it (a container's limit
// may stand on any of them); nothing when none sets one.
[[nodiscard]] inline std::optional<unsigned> cgroup_cpu_limit() {
  const auto path = usable_cpus_detail::own_cgroup_path();
  if (!path) return std::nullopt;
  const std::string root = "/sys/fs/cgroup";
  std::string folder = root + *path;
  while (folder.size() > root.size() && folder.ends_with('/')) folder.pop_back();
  std::optional<unsigned> least;
  for (;;) {
    if (const auto cpu_max = usable_cpus_detail::read_small_file(folder + "/cpu.max")) {
      if (const auto limit = cpu_max_limit(*cpu_max); limit && (!least || *limit < *least)) {
        least = limit;
      }
    }
    if (folder.size() <= root.size()) return least;
    folder.resize(folder.rfind('/'));
  }
}

// The CPUs in this process's affinity mask (what `taskset` sets), at least 1.
[[nodiscard]] inline unsigned affinity_cpu_count() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
  // A machine with more CPUs than a fixed set holds: sets of growing size.
  for (int cpus = 2 * CPU_SETSIZE; errno == EINVAL && cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* sized = CPU_ALLOC(cpus);
    if (sized == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
    const bool asked = ::sched_getaffinity(0, bytes, sized) == 0;
    const int failure = errno;
    const int count = asked ? CPU_COUNT_S(bytes, sized) : 0;
    CPU_FREE(sized);
    if (asked) return static_cast<unsigned>(std::max(1, count));
    errno = failure;
  }
  return 1;
}

// The CPUs this process may run on: its affinity, no more than its cgroup's quota grants (not
// the machine's count, which std::thread::hardware_concurrency answers), at least 1. The
// affinity is asked at every call, one system call, since `taskset -p` may change it while
// the program runs; the quota takes a few file reads and is read once per process.
[[nodiscard]] inline unsigned usable_cpu_count() {
  static const std::optional<unsigned> quota = cgroup_cpu_limit();
  const unsigned affinity = affinity_cpu_count();
  return quota ? std::min(affinity, *quota) : affinity;
}

}  // namespace qh
