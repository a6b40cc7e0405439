#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utils/probe_table.hpp"

namespace qh {

// Ids in the order they were first added, each once. Whether an id is in takes one hash
// look-up, so a list of 200,000 trucks is not searched again for every new id. The look-up
// table is flat (an id's position and half its hash per slot), so adding an id allocates nothing
// beyond the id itself.
class OrderedIdSet {
 public:
  // Adds the id unless it is in already; true when it was added.
  bool add(std::string_view id);
  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  // The ids in order; the set is left empty.
  [[nodiscard]] std::vector<std::string> take();

 private:
  static constexpr std::size_t first_slot_count = 64;
  // Half an id's hash, which places the slot and spares most comparisons of ids, and the id's
  // position plus one (0 while the slot is free): 8 bytes, since a save's ids are far fewer
  // than 2^32.
  struct Slot {
    std::uint32_t hash_tag = 0;
    std::uint32_t position_plus_one = 0;

    [[nodiscard]] bool is_free() const { return position_plus_one == 0; }
    [[nodiscard]] std::uint32_t hash() const { return hash_tag; }
  };

  std::vector<std::string> ids_;
  ProbeTable<Slot> slots_{first_slot_count};
};

}  // namespace qh
