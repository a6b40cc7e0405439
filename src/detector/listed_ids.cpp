/*
 * Takes the group-1 ids in match order. "null" and repeated ids return true before the size check,
 * so they neither count toward the limit nor stop the scan.
 */
#include "detector/listed_ids.hpp"

namespace qh {

OrderedIdSet listed_ids(std::string_view text, const Regex& list_line, std::uint64_t limit,
                        std::size_t start) {
  OrderedIdSet ids;
  list_line.for_each_match(
      text,
      [&](const Regex::Match& match) {
        const std::string_view id = match.text(1);
        if (id == "null" || !ids.add(id)) return true;
        return ids.size() < limit;
      },
      start);
  return ids;
}

}  // namespace qh
