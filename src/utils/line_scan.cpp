#include "utils/line_scan.hpp"

#include <cstring>

namespace qh {

TextLine line_at(std::string_view text, std::size_t start) {
  const std::size_t line_end = text.find('\n', start);
  if (line_end == std::string_view::npos) {
    return {trim_white_space(text.substr(start)), text.size()};
  }
  return {trim_white_space(text.substr(start, line_end - start)), line_end + 1};
}

std::optional<std::size_t> find_line_starting_with(std::string_view text, std::size_t from,
                                                   std::string_view prefix) {
  while (from < text.size()) {
    const void* found =
        ::memmem(text.data() + from, text.size() - from, prefix.data(), prefix.size());
    if (found == nullptr) return std::nullopt;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    const std::size_t newline = text.rfind('\n', at);
    const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
    // The prefix begins the trimmed line when only white space stands before it.
    if (trim_white_space(text.substr(line_start, at - line_start)).empty()) return line_start;
    from = line_at(text, at).next;
  }
  return std::nullopt;
}

std::optional<std::string_view> attribute_value(std::string_view line) {
  const std::size_t first = line.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find(':', first + 1);
  const std::size_t end = second == std::string_view::npos ? line.size() : second;
  const std::string_view value = trim_white_space(line.substr(first + 1, end - first - 1));
  if (value.empty() || value == "null") return std::nullopt;
  return value;
}

}  // namespace qh
