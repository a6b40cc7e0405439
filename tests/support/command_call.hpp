#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "main/dispatch_command.hpp"

namespace qh {

// Runs one program command through the handler, as the bridge does, and expects exactly one
// reply.
inline CommandReply call_command(const std::string& command, const Json& arguments) {
  CommandReply result;
  int replies = 0;
  const bool handled = dispatch_command(
      CommandRequest{.command = command, .arguments = arguments, .app = AppHandle{}},
      [&](CommandReply reply) {
        ++replies;
        result = std::move(reply);
      });
  EXPECT_TRUE(handled) << command;
  EXPECT_EQ(replies, 1) << command;
  return result;
}

// An error reply's JSON: the text as a JSON string.
inline std::string json_string(std::string_view text) { return Json(std::string(text)).dump(); }

}  // namespace qh
