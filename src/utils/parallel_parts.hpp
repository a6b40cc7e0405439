#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace qh {

// How many parts of at least `min_part_bytes` a job over `size` bytes is worth splitting into:
// at most `max_parts`, and no more than the processor runs at once. 1 means: do it in one go.
[[nodiscard]] inline unsigned parallel_part_count(std::size_t size, std::size_t min_part_bytes,
                                                  unsigned max_parts) {
  const std::size_t by_size = size / min_part_bytes;
  return static_cast<unsigned>(std::max<std::size_t>(
      1, std::min<std::size_t>(
             {max_parts, std::max(1u, std::thread::hardware_concurrency()), by_size})));
}

// Runs work(part) for every part in [0, parts): part 0 on the calling thread, the others on
// threads of their own, all finished on return. A part whose thread cannot be started runs on
// the calling thread instead. What a part throws is thrown again here, once every part is
// done (the first part's first).
template <typename Work>
void run_in_parallel_parts(unsigned parts, const Work& work) {
  std::vector<std::exception_ptr> failures(parts);
  const auto run = [&](unsigned part) {
    try {
      work(part);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;
    for (unsigned part = 1; part < parts; ++part) {
      try {
        workers.emplace_back(run, part);
      } catch (const std::system_error&) {
        run(part);
      }
    }
    run(0);
  }
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace qh
