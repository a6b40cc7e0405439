#include "utils/unicode.hpp"

#include <unicode/utf8.h>

bool is_valid_utf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::int64_t offset = 0;
  while (offset < length) {
    if (data[offset] < 0x80) {
      ++offset;
      continue;
    }
    UChar32 code_point;
    U8_NEXT(data, offset, length, code_point);
    if (code_point < 0) return false;
  }
  return true;
}
