#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/ordered_id_set.hpp"
#include "utils/regex.hpp"

namespace qh {

// The ids that group 1 of `list_line` takes from byte `start` of `text` on, in order, each
// once and without "null", until `limit` are taken (at least one, whatever the limit).
[[nodiscard]] OrderedIdSet listed_ids(std::string_view text, const Regex& list_line,
                                      std::uint64_t limit, std::size_t start = 0);

}  // namespace qh
