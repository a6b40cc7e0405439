/*
 * Keeps ids in first-added order in ids_, while slots_ answers presence.
 */
#include "utils/ordered_id_set.hpp"

#include <functional>
#include <utility>

namespace qh {

bool OrderedIdSet::add(std::string_view id) {
  const auto tag = static_cast<std::uint32_t>(std::hash<std::string_view>{}(id) >> 32);
  return slots_.insert(
      tag, [&](const Slot& slot) { return ids_[slot.position_plus_one - 1] == id; },
      [&] {
        // make runs only for an absent id, so the new slot's position_plus_one is the id's index
        // plus one.
        ids_.emplace_back(id);
        return Slot{.hash_tag = tag, .position_plus_one = static_cast<std::uint32_t>(ids_.size())};
      });
}

std::vector<std::string> OrderedIdSet::take() {
  // Reset together with ids_, so no slot points past the emptied vector.
  slots_ = ProbeTable<Slot>(first_slot_count);
  return std::exchange(ids_, {});
}

}  // namespace qh
