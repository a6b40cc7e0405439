#pragma once

#include <sched.h>

#include <string>

namespace qh {

// While it lives, the calling thread runs on the first two CPUs it may use, as
// `taskset -c 0,1` would set it, and so does every process it starts.
class PinnedToTwoCpus {
 public:
  PinnedToTwoCpus();
  ~PinnedToTwoCpus();
  PinnedToTwoCpus(const PinnedToTwoCpus&) = delete;
  PinnedToTwoCpus& operator=(const PinnedToTwoCpus&) = delete;

  // The two CPUs, as "0,1".
  [[nodiscard]] const std::string& names() const { return names_; }

 private:
  cpu_set_t saved_{};
  std::string names_;
};

}  // namespace qh
