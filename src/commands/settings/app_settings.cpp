/*
 * Reads and writes the app's settings as JSON. The text is checked for a byte-order mark, NUL
 * bytes and repeated top-level keys before the parsed value is handed on. That value may be an
 * object keyed by name or an array of the five fields in field_names order. All reading goes
 * through read_field, which maps an index to a text field or to engine_version. Serializing always
 * writes the object form, in the same order.
 */
#include "commands/settings/app_settings.hpp"

#include <array>

#include "utils/json_text.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// The order is shared by the array form, by the indices text_field and read_field use, and by the
// serializer: 0 to 3 are text fields and 4 is engine_version.
constexpr std::array<std::string_view, 5> field_names = {"ats_path", "ets2_path", "language",
                                                         "default_author", "engine_version"};

// Returns null for index 4, and read_field takes null to mean engine_version.
std::optional<std::string>* text_field(AppSettings& settings, std::size_t index) {
  switch (index) {
    case 0:
      return &settings.ats_path;
    case 1:
      return &settings.ets2_path;
    case 2:
      return &settings.language;
    case 3:
      return &settings.default_author;
    default:
      return nullptr;
  }
}

// For engine_version, JSON null clears the value; anything else must pass read_json_u8, or its
// error is returned.
std::expected<void, std::string> read_field(AppSettings& settings, std::size_t index,
                                            const Json& value) {
  if (auto* text = text_field(settings, index)) {
    auto read = read_json_optional_string(value);
    if (!read) return std::unexpected(read.error());
    *text = std::move(*read);
    return {};
  }
  if (value.is_null()) {
    settings.engine_version.reset();
    return {};
  }
  auto number = read_json_u8(value);
  if (!number) return std::unexpected(number.error());
  settings.engine_version = *number;
  return {};
}

std::optional<std::size_t> field_index(std::string_view key) {
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    if (field_names[i] == key) return i;
  }
  return std::nullopt;
}

// Unknown keys are skipped. Missing ones keep the values of a plain AppSettings{}, not those of
// default_app_settings.
std::expected<AppSettings, std::string> read_object(const Json& object) {
  AppSettings settings;
  std::array<bool, field_names.size()> seen{};
  for (const auto& [key, value] : object.items()) {
    const auto index = field_index(key);
    if (!index) continue;
    if (seen[*index]) return std::unexpected(join_text("duplicate field `", key, "`"));
    seen[*index] = true;
    if (auto read = read_field(settings, *index, value); !read) {
      return std::unexpected(read.error());
    }
  }
  return settings;
}

// The array must hold exactly five elements, read in field order. With 3 elements, fields 0 to 2
// are read and then the length error is returned. With 6 elements, all five are read before
// "expected fewer elements" is returned. A bad element's error comes before either length error.
std::expected<AppSettings, std::string> read_array(const Json& array) {
  AppSettings settings;
  const std::size_t count = array.size();
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    if (i >= count) {
      return std::unexpected(
          join_text("invalid length ", count, ", expected struct AppSettings with 5 elements"));
    }
    if (auto read = read_field(settings, i, array[i]); !read) return std::unexpected(read.error());
  }
  if (count > field_names.size()) {
    return std::unexpected(
        join_text("invalid length ", count, ", expected fewer elements in array"));
  }
  return settings;
}

}  // namespace

// Only engine_version gets a default, 2; the text fields stay empty.
AppSettings default_app_settings() {
  AppSettings settings;
  settings.engine_version = 2;
  return settings;
}

std::expected<AppSettings, std::string> deserialize_app_settings_value(const Json& value) {
  if (value.is_object()) return read_object(value);
  if (value.is_array()) return read_array(value);
  return std::unexpected(invalid_type_error(value, "struct AppSettings"));
}

std::expected<AppSettings, std::string> deserialize_app_settings(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(std::string("a byte-order mark is not JSON"));
  }
  // The parser takes a NUL byte for the end of its input and would ignore what follows it;
  // JSON text never holds one, not even inside a string.
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("a NUL byte is not JSON"));
  }
  // The parsed object keeps only one member per key, so a repeated field name is caught
  // while parsing, on the members of the top-level object.
  std::optional<std::string> duplicate;
  std::array<bool, field_names.size()> seen{};
  bool top_level_is_object = false;
  const Json::parser_callback_t watch_keys = [&](int depth, Json::parse_event_t event,
                                                 Json& parsed) {
    // Keys are tracked only when the top-level value is an object, matching the object form that
    // read_object checks.
    if (depth == 0 && event == Json::parse_event_t::object_start) top_level_is_object = true;
    // Only the first repeat is recorded.
    if (depth == 1 && top_level_is_object && event == Json::parse_event_t::key && !duplicate) {
      if (const auto index = field_index(parsed.get<std::string>())) {
        if (seen[*index]) duplicate = join_text("duplicate field `", field_names[*index], "`");
        seen[*index] = true;
      }
    }
    // Returning true keeps every parsed element, so this callback only watches.
    return true;
  };
  const auto value = parse_outside_json(text, watch_keys);
  if (!value) return std::unexpected(value.error());
  // A syntax error from the parser takes precedence over a duplicate, since the duplicate is
  // checked only after a successful parse.
  if (duplicate) return std::unexpected(*duplicate);
  return deserialize_app_settings_value(*value);
}

// Appends to out without clearing it. The four text fields each get a trailing comma and
// engine_version comes last, so the object never ends in a comma. An unset engine_version is
// written as null.
void serialize_app_settings(const AppSettings& settings, std::string& out) {
  out.push_back('{');
  const std::array<const std::optional<std::string>*, 4> texts = {
      &settings.ats_path, &settings.ets2_path, &settings.language, &settings.default_author};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    append_json_key(out, field_names[i]);
    append_json_optional_string(out, *texts[i]);
    out.push_back(',');
  }
  append_json_key(out, field_names[4]);
  if (settings.engine_version) {
    append_json_unsigned(out, *settings.engine_version);
  } else {
    out += "null";
  }
  out.push_back('}');
}

}  // namespace qh
