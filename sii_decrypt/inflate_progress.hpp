#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sii {

// How far an inflate running on another thread has got: the reader of the payload waits
// here for bytes that are not written yet, so measuring the text overlaps inflating.
class InflateProgress {
 public:
  // Called by the inflating thread: the first `ready` bytes are written; `finished` once it
  // has stopped, with or without success.
  void publish(std::size_t ready, bool finished) {
    m_state.store(ready | (finished ? finished_bit : 0), std::memory_order_release);
    m_state.notify_all();
  }

  // Blocks until at least `needed` bytes are written or the inflate has stopped; answers
  // the bytes written.
  [[nodiscard]] std::size_t wait_for(std::size_t needed) const {
    while (true) {
      const std::uint64_t state = m_state.load(std::memory_order_acquire);
      const auto ready = static_cast<std::size_t>(state & ~finished_bit);
      if (ready >= needed || (state & finished_bit) != 0) return ready;
      m_state.wait(state, std::memory_order_acquire);
    }
  }

 private:
  static constexpr std::uint64_t finished_bit = std::uint64_t{1} << 63;
  std::atomic<std::uint64_t> m_state{0};
};

}  // namespace sii
