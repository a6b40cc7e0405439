/*
 * Splits text into trimmed lines and finds lines that begin with a prefix without visiting every
 * line. find_line_by_prefix jumps from one occurrence of the prefix to the next. It accepts the
 * first occurrence with only white space before it on its line, and otherwise moves on to the
 * following line. The two find_line_starting_with overloads differ only in how the next occurrence
 * is found: a memmem search of the text, or a binary search in offsets gathered earlier.
 */
#include "utils/line_scan.hpp"

#include <algorithm>
#include <cstring>

namespace qh {

TextLine line_at(std::string_view text, std::size_t start) {
  const std::size_t line_end = text.find('\n', start);
  if (line_end == std::string_view::npos) {
    // Without a final "\n", next is the text's size, which ends the loops that step by it.
    return {trim_white_space(text.substr(start)), text.size()};
  }
  return {trim_white_space(text.substr(start, line_end - start)), line_end + 1};
}

namespace {

// `find_line_starting_with` with `next_prefix(from)` giving the first offset at or after
// `from` where the prefix stands (npos when there is none).
template <class NextPrefix>
std::optional<std::size_t> find_line_by_prefix(std::string_view text, std::size_t from,
                                               NextPrefix&& next_prefix) {
  while (from < text.size()) {
    const std::size_t at = next_prefix(from);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t newline = text.rfind('\n', at);
    const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
    // The prefix begins the trimmed line when only white space stands before it.
    if (trim_white_space(text.substr(line_start, at - line_start)).empty()) return line_start;
    // The rest of a line whose occurrence stood mid-line is skipped. For "a x\nx" with prefix "x",
    // the hit at 2 fails, from becomes 4, and 4 is returned.
    from = line_at(text, at).next;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> find_line_starting_with(std::string_view text, std::size_t from,
                                                   std::string_view prefix) {
  return find_line_by_prefix(text, from, [&](std::size_t start) {
    const void* found =
        ::memmem(text.data() + start, text.size() - start, prefix.data(), prefix.size());
    return found == nullptr
               ? std::string_view::npos
               : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  });
}

std::optional<std::size_t> find_line_starting_with(std::string_view text, std::size_t from,
                                                   std::span<const std::size_t> prefix_offsets) {
  return find_line_by_prefix(text, from, [&](std::size_t start) {
    // Needs ascending offsets; takes the first one at or after start.
    const auto found = std::lower_bound(prefix_offsets.begin(), prefix_offsets.end(), start);
    return found == prefix_offsets.end() ? std::string_view::npos : *found;
  });
}

std::optional<std::string_view> attribute_value(std::string_view line) {
  const std::size_t first = line.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find(':', first + 1);
  // Example: "Name: Truck: 2" yields "Truck", "Owner: null" and "Name:" yield nothing.
  const std::size_t end = second == std::string_view::npos ? line.size() : second;
  const std::string_view value = trim_white_space(line.substr(first + 1, end - first - 1));
  if (value.empty() || value == "null") return std::nullopt;
  return value;
}

}  // namespace qh
