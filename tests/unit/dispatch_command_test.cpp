#include <gtest/gtest.h>

#include "main/dispatch_command.hpp"
#include "command_call.hpp"
#include "temp_home.hpp"

namespace {

struct Outcome {
  bool handled = false;
  int replies = 0;
  CommandReply reply;
};

Outcome dispatch(std::string command, std::variant<Json, BytesPayload> arguments) {
  Outcome outcome;
  CommandRequest request{
      .command = std::move(command), .arguments = std::move(arguments), .app = AppHandle{}};
  outcome.handled = dispatch_command(request, [&](CommandReply reply) {
    ++outcome.replies;
    outcome.reply = std::move(reply);
  });
  return outcome;
}

TEST(DispatchCommand, NamesThatAreNotCommandsAreNotHandled) {
  TempDataHome home;
  for (const char* name : {"GET_SETTINGS", "get_settings ", "get_setting", "", "nope"}) {
    SCOPED_TRACE(name);
    const auto outcome = dispatch(name, Json::object());
    EXPECT_FALSE(outcome.handled);
    EXPECT_EQ(outcome.replies, 0);
  }
  EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
}

TEST(DispatchCommand, GetSettingsIgnoresItsArguments) {
  TempDataHome home;
  for (const auto& arguments : std::vector<std::variant<Json, BytesPayload>>{
           Json::object(), Json::array(), Json(nullptr), Json::parse(R"({"app":1})"),
           BytesPayload{1, 2}}) {
    const auto outcome = dispatch("get_settings", arguments);
    ASSERT_TRUE(outcome.handled);
    EXPECT_EQ(outcome.replies, 1);
    EXPECT_TRUE(outcome.reply.success);
    EXPECT_EQ(
        outcome.reply.json,
        R"({"ats_path":null,"ets2_path":null,"language":null,"default_author":null,"engine_version":2})");
  }
}

TEST(DispatchCommand, SaveSettingsArgumentErrors) {
  TempDataHome home;
  struct Case {
    std::variant<Json, BytesPayload> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {Json::object(),
       "invalid args `settings` for command `save_settings`: command save_settings missing "
       "required key settings"},
      {Json::array(),
       "invalid args `settings` for command `save_settings`: command save_settings missing "
       "required key settings"},
      {Json::parse(R"({"settings":7})"),
       "invalid args `settings` for command `save_settings`: invalid type: integer `7`, expected "
       "struct AppSettings"},
      {Json::parse(R"({"settings":null})"),
       "invalid args `settings` for command `save_settings`: invalid type: null, expected struct "
       "AppSettings"},
      {Json::parse(R"({"settings":{"engine_version":256}})"),
       "invalid args `settings` for command `save_settings`: invalid value: integer `256`, "
       "expected u8"},
      {BytesPayload{1},
       "invalid args `settings` for command `save_settings`: command save_settings expected a "
       "value for key settings but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const auto outcome = dispatch("save_settings", c.arguments);
    ASSERT_TRUE(outcome.handled);
    EXPECT_EQ(outcome.replies, 1);
    EXPECT_FALSE(outcome.reply.success);
    EXPECT_EQ(outcome.reply.json, json_string(c.error));
  }
  EXPECT_FALSE(std::filesystem::exists(home.app_data() / "settings.json"));
}

TEST(DispatchCommand, SaveSettingsAnswersNullAndStores) {
  TempDataHome home;
  const auto saved = dispatch("save_settings", Json::parse(R"({"settings":{"language":"pt"}})"));
  ASSERT_TRUE(saved.reply.success);
  EXPECT_EQ(saved.reply.json, "null");
  const auto read = dispatch("get_settings", Json::object());
  EXPECT_EQ(
      read.reply.json,
      R"({"ats_path":null,"ets2_path":null,"language":"pt","default_author":null,"engine_version":null})");
}

}  // namespace
