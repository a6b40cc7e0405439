#include "utils/line_scan.hpp"

std::optional<std::string_view> attribute_value(std::string_view line) {
  const std::size_t first = line.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find(':', first + 1);
  const std::size_t end = second == std::string_view::npos ? line.size() : second;
  const std::string_view value = trim_white_space(line.substr(first + 1, end - first - 1));
  if (value.empty() || value == "null") return std::nullopt;
  return value;
}
