#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// Ids in the order they were first added, each once. Whether an id is in takes one hash
// look-up, so a list of 200,000 trucks is not searched again for every new id. The look-up
// table is flat (an id's position and hash per slot), so adding an id allocates nothing
// beyond the id itself.
class OrderedIdSet {
 public:
  // Adds the id unless it is in already; true when it was added.
  bool add(std::string_view id);
  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  // The ids in order; the set is left empty.
  [[nodiscard]] std::vector<std::string> take();

 private:
  // Open addressing with linear probing over a power-of-two table, which doubles when three
  // quarters of it are used; a slot holds an id's position plus one, 0 when it is free.
  void grow();
  [[nodiscard]] std::size_t free_slot_for(std::uint64_t hash) const;

  std::vector<std::string> ids_;
  std::vector<std::uint64_t> hashes_;  // of `ids_`, position for position
  std::vector<std::size_t> slots_;
};

}  // namespace qh
