/*
 * Builds the command bridge's replies and its not-found text, and reads page arguments from JSON
 * text.
 */
#include "shell/bridge.hpp"

#include "utils/json_text.hpp"
#include "utils/text_join.hpp"

namespace qh {

std::string command_not_found_text(std::string_view command) {
  return join_text("Command ", command, " not found");
}

Json arguments_from_json(std::string_view text) {
  auto parsed = parse_outside_json(text);
  // A failed parse yields a default Json, the null the handler reads as an object without keys.
  return parsed ? std::move(*parsed) : Json();
}

CommandReply success_reply(std::string json) {
  return CommandReply{.success = true, .json = std::move(json)};
}

CommandReply string_reply(std::string_view text) {
  CommandReply reply{.success = true, .json = {}};
  append_json_string(reply.json, text);
  return reply;
}

CommandReply error_reply(std::string_view text) {
  // Same form as string_reply; only the success flag differs.
  CommandReply reply{.success = false, .json = {}};
  append_json_string(reply.json, text);
  return reply;
}

}  // namespace qh
