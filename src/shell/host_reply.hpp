#pragma once

#include <string_view>

#include "shell/bridge.hpp"

// Replies of the shell's own operations, in the command handler's form.
[[nodiscard]] CommandReply success_reply(std::string json);
[[nodiscard]] CommandReply string_reply(std::string_view text);
[[nodiscard]] CommandReply error_reply(std::string_view text);
