#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/app_handle.hpp"
#include "utils/json_read.hpp"

namespace qh {

// The shell's side of the command bridge: what the page asks for and how the answer goes
// back. Display-free, so the command handler and the tests see it without GTK.

// Raw bytes instead of JSON arguments; the page never sends them, but the bridge can.
using BytesPayload = std::vector<std::uint8_t>;

// A page call's arguments from their JSON text. Text that is not JSON, or that nests deeper
// than max_json_depth, reads as null, which the handler treats as an object without keys.
[[nodiscard]] Json arguments_from_json(std::string_view text);

struct CommandRequest {
  std::string command;
  std::variant<Json, BytesPayload> arguments;
  AppHandle app;
};

// One reply: on success `json` is the result as compact JSON; on failure it is the error
// text written as a JSON string.
struct CommandReply {
  bool success = false;
  std::string json;
};

using ReplyChannel = std::function<void(CommandReply)>;

// Replies in the bridge's form: a result given as JSON, a text as a JSON string, an error text.
[[nodiscard]] CommandReply success_reply(std::string json);
[[nodiscard]] CommandReply string_reply(std::string_view text);
[[nodiscard]] CommandReply error_reply(std::string_view text);

// The error text for a command name that no handler knows: "Command {command} not found".
[[nodiscard]] std::string command_not_found_text(std::string_view command);

}  // namespace qh
