#pragma once

#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// The text without Unicode white space (White_Space: blanks, tabs, "\r", "\n", NBSP, ...) at
// either end. Bytes that are not valid UTF-8 count as text, never as white space.
[[nodiscard]] std::string_view trim_unicode_space(std::string_view text);

// Full Unicode case mapping, language-independent: a character may become several ("ß"
// upper-cases to "SS").
[[nodiscard]] std::string to_upper_full(std::string_view text);
[[nodiscard]] std::string to_lower_full(std::string_view text);
