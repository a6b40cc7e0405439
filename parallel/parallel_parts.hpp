#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "parallel/usable_cpus.hpp"

namespace qh {

// How many parts of at least `min_part_size` a job over `size` (bytes, blocks, items) is worth
// splitting into: at most `max_parts`, and no more than the CPUs this process may run on.
// 1 means: do it in one go, on the calling thread.
[[nodiscard]] inline unsigned parallel_part_count(std::size_t size, std::size_t min_part_size,
                                                  unsigned max_parts) {
  const std::size_t by_size = size / std::max<std::size_t>(min_part_size, 1);
  return static_cast<unsigned>(
      std::max<std::size_t>(1, std::min<std::size_t>({max_parts, usable_cpu_count(), by_size})));
}

// One part of a job over `size` cut into `parts` parts, their sizes at most one apart.
struct PartRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};
[[nodiscard]] constexpr PartRange part_range(std::size_t size, unsigned parts, unsigned part) {
  const std::size_t base = size / parts;
  const std::size_t longer = size % parts;  // the first parts take one more each
  const auto start = [&](std::size_t at) { return at * base + std::min(at, longer); };
  return {start(part), start(std::size_t{part} + 1)};
}

namespace parallel_detail {

// `run` started on a thread of its own; nothing when the system starts no thread.
template <typename Run>
std::optional<std::jthread> start_thread(const Run& run) noexcept {
  try {
    return std::jthread(run);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace parallel_detail

// Runs work(part) for every part in [0, parts): part 0 on the calling thread, the others on
// threads of their own, all finished on return. When a thread cannot be started, its part and
// the parts after it run on the calling thread instead. What a part throws is thrown again
// here, once every part is done (the first part's first).
template <typename Work>
void run_in_parallel_parts(unsigned parts, const Work& work) {
  if (parts == 0) return;
  std::vector<std::exception_ptr> failures(parts);
  const auto run = [&](unsigned part) noexcept {
    try {
      work(part);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;
    bool starting = true;
    try {
      workers.reserve(parts - 1);  // so that keeping a started thread never throws
    } catch (...) {
      starting = false;
    }
    for (unsigned part = 1; part < parts; ++part) {
      if (starting) {
        if (auto worker = parallel_detail::start_thread([&run, part] { run(part); })) {
          workers.push_back(std::move(*worker));
          continue;
        }
        starting = false;
      }
      run(part);
    }
    run(0);
  }
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Runs work(worker, part) for every part in [0, parts) on `workers` workers, started as
// `run_in_parallel_parts` starts its parts (worker 0 on the calling thread). Each worker takes
// the next part that no worker has taken yet, so a worker slowed by other work on its CPU does
// fewer of them; a worker's own parts come in ascending order. A worker stops at a part that
// throws, and what it threw comes back as in `run_in_parallel_parts`.
template <typename Work>
void run_parts_in_turn(unsigned workers, std::size_t parts, const Work& work) {
  std::atomic<std::size_t> next_part = 0;
  run_in_parallel_parts(workers, [&](unsigned worker) {
    for (std::size_t part; (part = next_part.fetch_add(1, std::memory_order_relaxed)) < parts;) {
      work(worker, part);
    }
  });
}

namespace parallel_detail {

// Which of two jobs goes first when both run on the calling thread.
enum class WithoutThread { background_first, foreground_first };

template <typename Background, typename Foreground>
void run_beside(const Background& background, const Foreground& foreground, WithoutThread order) {
  std::exception_ptr background_failure;
  std::exception_ptr foreground_failure;
  const auto run_background = [&]() noexcept {
    try {
      background();
    } catch (...) {
      background_failure = std::current_exception();
    }
  };
  {
    std::optional<std::jthread> thread;
    if (usable_cpu_count() > 1) thread = start_thread(run_background);
    if (!thread && order == WithoutThread::background_first) run_background();
    try {
      foreground();
    } catch (...) {
      foreground_failure = std::current_exception();
    }
    if (!thread && order == WithoutThread::foreground_first) run_background();
  }
  if (foreground_failure) std::rethrow_exception(foreground_failure);
  if (background_failure) std::rethrow_exception(background_failure);
}

}  // namespace parallel_detail

// Runs `background` on a thread of its own while `foreground` runs on the calling thread, both
// finished on return. On a single CPU, or when the thread cannot be started, `background` runs
// to its end on the calling thread first and `foreground` after it, so a foreground that waits
// for what the background makes finds it all there. What `foreground` throws is thrown again
// here once `background` is done; else what `background` threw.
template <typename Background, typename Foreground>
void run_alongside(const Background& background, const Foreground& foreground) {
  parallel_detail::run_beside(background, foreground,
                              parallel_detail::WithoutThread::background_first);
}

// Runs `leader` on the calling thread while `follower`, which reads what the leader makes as it
// comes, runs on a thread of its own; both finished on return. The leader is the longer work
// that the caller waits for: it keeps the CPU the caller already has, which on a machine of
// uneven CPUs may be faster than the one a new thread gets. On a single CPU, or when the
// thread cannot be started, `leader` runs to its end first and `follower` after it. A follower
// that waits for the leader must learn that it stopped, whatever way it stops. What `leader`
// throws is thrown again here once `follower` is done; else what `follower` threw.
template <typename Leader, typename Follower>
void run_leading(const Leader& leader, const Follower& follower) {
  parallel_detail::run_beside(follower, leader, parallel_detail::WithoutThread::foreground_first);
}

}  // namespace qh
