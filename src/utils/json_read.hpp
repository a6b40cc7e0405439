#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qh {

// Parsed JSON keeps its members in document order, so that readers meet (and report)
// members in the order the sender wrote them.
using Json = nlohmann::ordered_json;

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
