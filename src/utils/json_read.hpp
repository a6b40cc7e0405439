#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qh {

// Parsed JSON keeps its members in document order, so that readers meet (and report)
// members in the order the sender wrote them.
using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects read from outside the program; the program's own
// data nests three deep.
inline constexpr int max_json_depth = 64;

// Parses JSON that comes from outside the program (a file, a page's arguments): the whole text
// must be one value, white space around. `watch`, when given, sees every parse event as
// nlohmann's parser callback does. A value nested deeper than max_json_depth is refused as
// soon as the parser opens it, so it is never built: copying, comparing or writing a parsed
// value recurses once per level (the ordered object copies its first member when the second
// arrives), and a deep value would overflow the stack.
[[nodiscard]] std::expected<Json, std::string> parse_outside_json(
    std::string_view text, const Json::parser_callback_t& watch = nullptr);

// How error texts name a JSON value: "null", "boolean `true`", "integer `5`",
// "floating point `2.5`", "string \"abc\"", "sequence", "map".
[[nodiscard]] std::string describe_json_value(const Json& value);

// "invalid type: {found}, expected {what}"
[[nodiscard]] std::string invalid_type_error(const Json& value, std::string_view what);

// A JSON string, else the invalid-type error naming "a string".
[[nodiscard]] std::expected<std::string, std::string> read_json_string(const Json& value);
// A JSON string or null (none), else the invalid-type error naming "a string".
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_json_optional_string(
    const Json& value);
// An integer 0 to 255 written without fraction or exponent.
[[nodiscard]] std::expected<std::uint8_t, std::string> read_json_u8(const Json& value);

}  // namespace qh
