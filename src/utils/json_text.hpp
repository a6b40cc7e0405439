#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qh {

// Pieces of compact JSON output: texts are escaped only where JSON requires it
// (quotation mark, backslash, control characters); every other byte is written as is.
void append_json_string(std::string& out, std::string_view text);
void append_json_optional_string(std::string& out, const std::optional<std::string>& text);
void append_json_key(std::string& out, std::string_view key);
void append_json_bool(std::string& out, bool value);
void append_json_unsigned(std::string& out, std::uint64_t value);

}  // namespace qh
