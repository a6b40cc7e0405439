/*
 * Saves the thread's affinity, narrows it to the lowest two allowed CPUs, and names them as a
 * comma list. The destructor restores the saved set.
 */
#include "cpu_pinning.hpp"

#include <cstdlib>

namespace qh {

PinnedToTwoCpus::PinnedToTwoCpus() {
  if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0) std::abort();
  cpu_set_t two;
  CPU_ZERO(&two);
  // With only one CPU allowed, the set and the names hold just that one.
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &saved_)) continue;
    CPU_SET(cpu, &two);
    if (!names_.empty()) names_ += ',';
    names_ += std::to_string(cpu);
  }
  if (::sched_setaffinity(0, sizeof two, &two) != 0) std::abort();
}

PinnedToTwoCpus::~PinnedToTwoCpus() { ::sched_setaffinity(0, sizeof saved_, &saved_); }

}  // namespace qh
