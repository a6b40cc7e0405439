#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/app_handle.hpp"
#include "utils/json_read.hpp"

// Raw bytes instead of JSON arguments; the page never sends them, but the bridge can.
using BytesPayload = std::vector<std::uint8_t>;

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

// Runs one of the program's ten commands and replies exactly once (a command that throws,
// for example when memory runs out, replies with an error text). Returns false, without
// replying, for any other name; the caller then answers with command_not_found_text.
bool dispatch_command(const CommandRequest& request, const ReplyChannel& reply);

// "Command {command} not found"
[[nodiscard]] std::string command_not_found_text(std::string_view command);
