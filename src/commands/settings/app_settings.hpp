#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "utils/json_read.hpp"

namespace qh {

// The page's settings record, kept in "settings.json". Field order is the JSON key order
// and the order of the array form.
struct AppSettings {
  std::optional<std::string> ats_path;
  std::optional<std::string> ets2_path;
  std::optional<std::string> language;
  std::optional<std::string> default_author;
  std::optional<std::uint8_t> engine_version;

  bool operator==(const AppSettings&) const = default;
};

// What get_settings gives when the file cannot be read: four nulls, engine version 2.
[[nodiscard]] AppSettings default_app_settings();

// The whole text must be one JSON value (an object or an array of five), white space around.
[[nodiscard]] std::expected<AppSettings, std::string> deserialize_app_settings(
    std::string_view text);
// The same shapes from an already parsed value (the save_settings argument).
[[nodiscard]] std::expected<AppSettings, std::string> deserialize_app_settings_value(
    const Json& value);
// Appends the record as compact JSON with all five keys.
void serialize_app_settings(const AppSettings& settings, std::string& out);

}  // namespace qh
