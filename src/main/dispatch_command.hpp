#pragma once

#include "shell/bridge.hpp"

namespace qh {

// Runs one of the program's ten commands and replies exactly once (a command that throws,
// for example when memory runs out, replies with an error text). Returns false, without
// replying, for any other name; the caller then answers with command_not_found_text.
bool dispatch_command(const CommandRequest& request, const ReplyChannel& reply);

}  // namespace qh
