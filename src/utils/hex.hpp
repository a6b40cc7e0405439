#pragma once

#include <optional>

namespace qh {

// The lower-case hexadecimal digits, by value.
inline constexpr char hex_digits[] = "0123456789abcdef";

// The value of one hexadecimal digit, either case; nothing for any other character.
[[nodiscard]] constexpr std::optional<unsigned> hex_digit_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return std::nullopt;
}

}  // namespace qh
