#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qh {

// The unit that starts at byte offset `start`, through the "}" that brings the brace depth
// back to zero after the first "{". Braces count wherever they stand. Nothing when `start` is
// the text's end or the text ends before the unit closes.
[[nodiscard]] std::optional<std::string> extract_unit_block(std::string_view text,
                                                            std::size_t start);

}  // namespace qh
