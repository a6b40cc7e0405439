#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qh {

// Ids in the order they were first added, each once. Whether an id is in takes one hash
// look-up, so a list of 200,000 trucks is not searched again for every new id.
class OrderedIdSet {
 public:
  OrderedIdSet() = default;
  // A copy's views would point into the original; moving keeps the elements where they are.
  OrderedIdSet(const OrderedIdSet&) = delete;
  OrderedIdSet& operator=(const OrderedIdSet&) = delete;
  OrderedIdSet(OrderedIdSet&&) = default;
  OrderedIdSet& operator=(OrderedIdSet&&) = default;

  // Adds the id unless it is in already; true when it was added.
  bool add(std::string_view id);
  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  // The ids in order; the set is left empty.
  [[nodiscard]] std::vector<std::string> take();

 private:
  // A deque never moves its elements, so the views in `seen_` stay valid as it grows.
  std::deque<std::string> ids_;
  std::unordered_set<std::string_view> seen_;
};

}  // namespace qh
