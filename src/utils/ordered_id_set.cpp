#include "utils/ordered_id_set.hpp"

#include <iterator>

namespace qh {

bool OrderedIdSet::add(std::string_view id) {
  if (seen_.contains(id)) return false;
  seen_.insert(ids_.emplace_back(id));
  return true;
}

std::vector<std::string> OrderedIdSet::take() {
  seen_.clear();
  std::vector<std::string> ids(std::make_move_iterator(ids_.begin()),
                               std::make_move_iterator(ids_.end()));
  ids_.clear();
  return ids;
}

}  // namespace qh
