#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qh {

// The bytes written as pairs of hexadecimal digits (either case), or nothing when the text has
// odd length or another character.
[[nodiscard]] std::optional<std::string> decode_hex_text(std::string_view digits);

}  // namespace qh
