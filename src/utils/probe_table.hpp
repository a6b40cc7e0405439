#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qh {

// A flat hash table: open addressing with linear probing over a power-of-two array of slots,
// which doubles when three quarters of it are used. A `Slot` is a small value whose default
// is free (`slot.is_free()`) and which carries the hash that places it (`slot.hash()`, its low
// bits), so that growing reads nothing but the slots. The table holds no keys: `same(slot)`
// tells whether a slot of the hash looked for holds the key looked for.
template <class Slot>
class ProbeTable {
 public:
  // `first_size` slots (a power of two), taken at the first insert.
  explicit ProbeTable(std::size_t first_size) : first_size_(first_size) {}

  // The slot where a probe for `hash` starts, to prefetch; nothing while the table is empty.
  [[nodiscard]] const Slot* home(std::uint64_t hash) const {
    return slots_.empty() ? nullptr : &slots_[hash & (slots_.size() - 1)];
  }

  // The key's slot, or nothing.
  template <class Same>
  [[nodiscard]] const Slot* find(std::uint64_t hash, const Same& same) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[probe(hash, same)];
    return slot.is_free() ? nullptr : &slot;
  }

  // Puts the slot that `make()` gives, of this hash, in unless the key is in already (the
  // first slot of a key stays); true when it went in. `make` is called only then, so that
  // what it adds beside the table goes with the slot; the table is as it was when it throws.
  template <class Same, class Make>
  bool insert(std::uint64_t hash, const Same& same, const Make& make) {
    if (slots_.empty()) slots_.resize(first_size_);
    Slot& at = slots_[probe(hash, same)];
    if (!at.is_free()) return false;
    at = make();
    if (++used_ * 4 > slots_.size() * 3) grow();
    return true;
  }

 private:
  // Where the probe for `hash` stops: at the key's slot, else at the free slot that ends the run.
  template <class Same>
  [[nodiscard]] std::size_t probe(std::uint64_t hash, const Same& same) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.is_free() || (slot.hash() == hash && same(slot))) return at;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (!slot.is_free()) slots_[probe(slot.hash(), [](const Slot&) { return false; })] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::size_t first_size_;
};

}  // namespace qh
