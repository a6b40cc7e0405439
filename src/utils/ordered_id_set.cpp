#include "utils/ordered_id_set.hpp"

#include <functional>
#include <utility>

namespace qh {

namespace {

constexpr std::size_t first_slot_count = 64;

}  // namespace

bool OrderedIdSet::add(std::string_view id) {
  if (slots_.empty()) slots_.resize(first_slot_count);
  const std::uint64_t hash = std::hash<std::string_view>{}(id);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    const std::size_t position = slots_[at] - 1;
    if (hashes_[position] == hash && ids_[position] == id) return false;
  }
  ids_.emplace_back(id);
  hashes_.push_back(hash);
  slots_[at] = ids_.size();
  if (ids_.size() * 4 > slots_.size() * 3) grow();
  return true;
}

std::size_t OrderedIdSet::free_slot_for(std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  return at;
}

void OrderedIdSet::grow() {
  slots_.assign(slots_.size() * 2, 0);
  for (std::size_t position = 0; position < ids_.size(); ++position) {
    slots_[free_slot_for(hashes_[position])] = position + 1;
  }
}

std::vector<std::string> OrderedIdSet::take() {
  hashes_.clear();
  slots_.clear();
  return std::exchange(ids_, {});
}

}  // namespace qh
