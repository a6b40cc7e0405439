#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sii {

// How far an inflate running on another thread has got: the readers of the payload (the
// measuring pass, the checksum) wait here for bytes that are not written yet, so their work
// overlaps inflating.
class InflateProgress {
 public:
  struct Seen {
    std::size_t ready;  // the first `ready` bytes are written
    bool finished;      // the inflate has stopped: no more bytes come
  };

  // Called by the inflating thread: the first `ready` bytes are written; `finished` once it
  // has stopped, with or without success.
  void publish(std::size_t ready, bool finished) {
    m_state.store(ready | (finished ? finished_bit : 0), std::memory_order_release);
    m_state.notify_all();
  }

  // Blocks until at least `needed` bytes are written or the inflate has stopped.
  [[nodiscard]] Seen wait_for(std::size_t needed) const {
    while (true) {
      const std::uint64_t state = m_state.load(std::memory_order_acquire);
      const Seen seen{static_cast<std::size_t>(state & ~finished_bit), (state & finished_bit) != 0};
      if (seen.ready >= needed || seen.finished) return seen;
      m_state.wait(state, std::memory_order_acquire);
    }
  }

 private:
  static constexpr std::uint64_t finished_bit = std::uint64_t{1} << 63;
  std::atomic<std::uint64_t> m_state{0};
};

}  // namespace sii
