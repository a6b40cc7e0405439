/*
 * Reads JSON that comes from outside the program and turns every type mismatch into an error text.
 * parse_outside_json wraps the caller's parser callback in one that throws a private marker as
 * soon as an array or object would open too deep. It then maps that marker, and the library's own
 * exceptions, to an error string. describe_json_value names a value for messages, and
 * invalid_type_error and the read_json_* functions build on it, so every reader reports a wrong
 * value in the same words.
 */
#include "utils/json_read.hpp"

#include <sstream>

#include "utils/text_join.hpp"

namespace qh {

namespace {
// Thrown by the parser callback to stop at the first level too deep.
struct TooDeep {};

std::string float_text(double number) {
  std::ostringstream out;
  out << number;
  return out.str();
}
}  // namespace

std::expected<Json, std::string> parse_outside_json(std::string_view text,
                                                    const Json::parser_callback_t& watch) {
  // The callback's depth counts the arrays and objects already open around the event.
  const Json::parser_callback_t bounded = [&](int depth, Json::parse_event_t event, Json& parsed) {
    const bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    // With max_json_depth 64 the outermost value opens at depth 0, so 64 levels are read and the
    // 65th nested opening, at depth 64, throws before its value is built.
    if (opens && depth >= max_json_depth) throw TooDeep{};
    // Without a watcher every event is kept, since returning true keeps the value.
    return watch ? watch(depth, event, parsed) : true;
  };
  try {
    // With exceptions allowed, syntax errors throw Json::exception, which is caught below;
    // comments count as syntax errors. TooDeep thrown from the callback leaves parse the same way.
    return Json::parse(text.begin(), text.end(), bounded, /*allow_exceptions=*/true,
                       /*ignore_comments=*/false);
  } catch (const TooDeep&) {
    return std::unexpected(
        join_text("arrays and objects nested deeper than ", max_json_depth, " levels"));
  } catch (const Json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return join_text("boolean `", value.get<bool>() ? "true" : "false", "`");
    // The library stores non-negative integer literals as unsigned and negative ones as signed, so
    // both kinds read as "integer".
    case Json::value_t::number_unsigned:
      return join_text("integer `", value.get<std::uint64_t>(), "`");
    case Json::value_t::number_integer:
      return join_text("integer `", value.get<std::int64_t>(), "`");
    case Json::value_t::number_float:
      return join_text("floating point `", float_text(value.get<double>()), "`");
    case Json::value_t::string:
      // dump() quotes and escapes the text, giving for example string "abc".
      return join_text("string ", value.dump());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unknown value";
  }
}

std::string invalid_type_error(const Json& value, std::string_view what) {
  return join_text("invalid type: ", describe_json_value(value), ", expected ", what);
}

std::expected<std::string, std::string> read_json_string(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type_error(value, "a string"));
  return value.get<std::string>();
}

std::expected<std::optional<std::string>, std::string> read_json_optional_string(
    const Json& value) {
  // Null is checked before the string test, so it never yields the invalid-type error.
  if (value.is_null()) return std::optional<std::string>{};
  auto text = read_json_string(value);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>{std::move(*text)};
}

std::expected<std::uint8_t, std::string> read_json_u8(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > 255)
      return std::unexpected(join_text("invalid value: integer `", number, "`, expected u8"));
    return static_cast<std::uint8_t>(number);
  }
  // Example: 256 fails above as "integer `256`", -1 fails here, and 2.0 is a float and fails below
  // as "floating point `2`".
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= 0 && number <= 255) return static_cast<std::uint8_t>(number);
    return std::unexpected(join_text("invalid value: integer `", number, "`, expected u8"));
  }
  return std::unexpected(invalid_type_error(value, "u8"));
}

}  // namespace qh
