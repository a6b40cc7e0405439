/*
 * Turns a base-38 token into its characters, least significant digit first.
 */
#include "sii_text_writer.hpp"

namespace sii {

int decode_token(std::uint64_t value, char* chars) {
  constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz_";
  constexpr std::uint64_t base = 38;
  int length = 0;
  while (value != 0) {
    if (length == max_token_length) return -1;
    const auto digit = static_cast<std::size_t>(value % base);
    if (digit == 0) return -1;
    // Digit d maps to alphabet[d-1]: value 11 gives "a", and value 39 gives "00".
    chars[length++] = alphabet[digit - 1];
    value /= base;
  }
  return length;
}

}  // namespace sii
