/*
 * Decodes text of hexadecimal digit pairs into the bytes they write.
 */
#include "editor/hex_text.hpp"

#include "utils/hex.hpp"

namespace qh {

std::optional<std::string> decode_hex_text(std::string_view digits) {
  // Empty text gives an empty string, not nothing.
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const auto high = hex_digit_value(digits[i]);
    const auto low = hex_digit_value(digits[i + 1]);
    if (!high || !low) return std::nullopt;
    // The first digit of a pair is the high half: "4a" gives 4 × 16 + 10 = 74.
    bytes.push_back(static_cast<char>(*high << 4 | *low));
  }
  return bytes;
}

}  // namespace qh
