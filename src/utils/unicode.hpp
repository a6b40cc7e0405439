#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qh {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// True for a byte that continues a UTF-8 sequence (10xxxxxx): no character starts there.
[[nodiscard]] constexpr bool is_utf8_continuation_byte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Full Unicode lower- and upper-case mapping, independent of the locale: a character may
// become several ("ß" upper-cases to "SS").
[[nodiscard]] std::string lower_case(std::string_view text);
[[nodiscard]] std::string upper_case(std::string_view text);

// The text without its leading, or its leading and trailing, characters of the Unicode
// White_Space property.
[[nodiscard]] std::string_view trim_leading_white_space(std::string_view text);
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// The bytes as UTF-8 with each ill-formed sequence replaced by U+FFFD.
[[nodiscard]] std::string to_valid_utf8(std::string_view bytes);

// The length in bytes of the control character (Unicode's Cc: U+0000 to U+001F, U+007F,
// U+0080 to U+009F) that starts at byte `at` of UTF-8 text, or 0 when none starts there.
[[nodiscard]] std::size_t control_character_length(std::string_view text, std::size_t at);

}  // namespace qh
