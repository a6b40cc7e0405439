#include "utils/unit_block.hpp"

namespace qh {

std::optional<std::string> extract_unit_block(std::string_view text, std::size_t start) {
  if (start >= text.size()) return std::nullopt;
  // Only the two ASCII braces matter; bytes of longer UTF-8 characters are never braces.
  long depth = 0;
  bool opened = false;
  for (std::size_t offset = start; offset < text.size(); ++offset) {
    const char c = text[offset];
    if (c == '{') {
      ++depth;
      opened = true;
    } else if (c == '}') {
      --depth;
    } else {
      continue;
    }
    if (opened && depth == 0) return std::string(text.substr(start, offset + 1 - start));
  }
  return std::nullopt;
}

}  // namespace qh
