/*
 * Drives dispatch_command through a helper that builds a request, counts the replies it sends and
 * keeps the last one. TempDataHome points the settings at a folder of each test's own, so a test
 * can see whether settings.json was written. The tests cover names that are not commands,
 * get_settings with any arguments, and save_settings with bad arguments and then good ones. They
 * also cover arguments nested too deep and a name with a NUL inside. One test runs out of memory
 * in a forked child whose address space is limited, and expects an error reply after which the
 * next command still works.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "command_call.hpp"
#include "main/dispatch_command.hpp"
#include "nested_json.hpp"
#include "temp_home.hpp"
#include "utils/files.hpp"

namespace qh {

namespace {

// handled is dispatch_command's own answer; replies counts the calls to the reply callback, so a
// test catches both a missing and a repeated reply.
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
  // Upper case, a trailing space, a prefix and the empty name all fail, so names must match
  // exactly.
  for (const char* name : {"GET_SETTINGS", "get_settings ", "get_setting", "", "nope"}) {
    SCOPED_TRACE(name);
    const auto outcome = dispatch(name, Json::object());
    EXPECT_FALSE(outcome.handled);
    EXPECT_EQ(outcome.replies, 0);
  }
  // The not-found text is built on request; dispatch itself sends no reply for such names.
  EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
}

TEST(DispatchCommand, GetSettingsIgnoresItsArguments) {
  TempDataHome home;
  // Objects, arrays, null, an object with an unrelated key and a bytes payload all get the same
  // reply.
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
  // Each message names the key and the command before the cause; 256 fails because a u8 holds only
  // 0 to 255.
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
  // No failing case may leave a settings file behind.
  EXPECT_FALSE(std::filesystem::exists(home.app_data() / "settings.json"));
}

TEST(DispatchCommand, SaveSettingsAnswersNullAndStores) {
  TempDataHome home;
  const auto saved = dispatch("save_settings", Json::parse(R"({"settings":{"language":"pt"}})"));
  ASSERT_TRUE(saved.reply.success);
  // A successful save_settings replies with JSON null.
  EXPECT_EQ(saved.reply.json, "null");
  const auto read = dispatch("get_settings", Json::object());
  // The stored settings are read back as saved, so keys not given come back null; engine_version
  // too, unlike the 2 reported when no file exists.
  EXPECT_EQ(
      read.reply.json,
      R"({"ats_path":null,"ets2_path":null,"language":"pt","default_author":null,"engine_version":null})");
}

TEST(DispatchCommand, PageArgumentsNestedTooDeepReadAsNoArguments) {
  // The top-level object is the first of 64 levels, the most that is read.
  const Json inside = arguments_from_json(R"({"x":)" + nested_arrays(63) + R"(,"game":"ETS2"})");
  ASSERT_TRUE(inside.is_object());
  EXPECT_EQ(inside["game"], "ETS2");
  // Here the top-level object plus 64 arrays is 65 levels, one past the limit, so the whole text
  // reads as null, not as a partial object.
  EXPECT_TRUE(arguments_from_json(R"({"x":)" + nested_arrays(64) + R"(,"game":"ETS2"})").is_null());

  TempDataHome home;
  struct Case {
    std::string command;
    std::string arguments;
    std::string error;
  };
  // Both broken text and nesting too deep end in the same missing-key reply; 70,000 levels is far
  // beyond the 64 that are read.
  const std::vector<Case> cases = {
      // Text that is not JSON, as before: the arguments read as an object without keys.
      {"get_profiles", R"({"game":)",
       "invalid args `game` for command `get_profiles`: command get_profiles missing required "
       "key game"},
      {"get_profiles", R"({"x":)" + nested_arrays(70'000) + R"(,"game":"ETS2"})",
       "invalid args `game` for command `get_profiles`: command get_profiles missing required "
       "key game"},
      {"save_settings", R"({"settings":{"x":)" + nested_objects(70'000) + R"(,"language":"pt"}})",
       "invalid args `settings` for command `save_settings`: command save_settings missing "
       "required key settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const auto outcome = dispatch(c.command, arguments_from_json(c.arguments));
    ASSERT_TRUE(outcome.handled);
    EXPECT_EQ(outcome.replies, 1);
    EXPECT_FALSE(outcome.reply.success);
    EXPECT_EQ(outcome.reply.json, json_string(c.error));
    // The next command runs as usual.
    const auto next = dispatch("get_settings", Json::object());
    EXPECT_TRUE(next.reply.success);
  }
  EXPECT_FALSE(std::filesystem::exists(home.app_data() / "settings.json"));
}

TEST(DispatchCommand, NamesHoldingANulAreNotCommands) {
  TempDataHome home;
  // The length 17 keeps the NUL and "junk" in the string: 12 characters, one NUL and four more.
  // The name is compared whole, not up to the NUL.
  const auto outcome = dispatch(std::string("get_settings\0junk", 17), Json::object());
  EXPECT_FALSE(outcome.handled);
  EXPECT_EQ(outcome.replies, 0);
}

// A sanitizer with an allocator of its own ends the process on a request it cannot meet
// instead of answering it with std::bad_alloc. GCC names each in a macro of its own (none
// for LeakSanitizer alone), clang through __has_feature, which GCC 12 lacks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_HWADDRESS__) || defined(__SANITIZE_THREAD__)
#define QH_SANITIZER_ALLOCATOR
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(hwaddress_sanitizer) || \
    __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) ||     \
    __has_feature(leak_sanitizer)
#define QH_SANITIZER_ALLOCATOR
#endif
#endif

#if !defined(QH_SANITIZER_ALLOCATOR)
// Memory that runs out inside a command ends that command with an error reply; the program
// goes on. The command runs in a child process whose address space is limited, so that the
// read of a large save cannot get its buffer.
TEST(DispatchCommand, RunningOutOfMemoryIsAnErrorReply) {
  TempDataHome home;
  // This is the save folder that the get_fleet request below names by game, profile and save.
  const auto slot = home.path() / "Euro Truck Simulator 2/profiles/P/save/1";
  std::filesystem::create_directories(slot);
  {
    // A sparse file of 3 GiB: below the size limit, above the memory the child may use.
    const FileDescriptor save(
        ::open((slot / "game.sii").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    // ftruncate extends the file without writing data to it.
    ASSERT_EQ(::ftruncate(save.get(), off_t{3} << 30), 0);
  }
  // Forking keeps the address-space limit and the failing allocation inside the child; the test
  // process is untouched.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    // The limit is the memory already mapped plus 1 GiB. For example, 50,000 pages of 4096 bytes
    // is about 205 MB, so the limit is about 1.2 GiB, well below the 3 GiB the save would take.
    limit.rlim_cur = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{1} << 30);
    // Exit code 3 means the limit could not be set, so the parent sees a failure rather than a
    // false pass.
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    const auto first =
        dispatch("get_fleet", Json::parse(R"({"game":"ETS2","profileId":"P","saveId":"1"})"));
    // The reply must be exactly one failure reply carrying this text, not a crash or a success.
    const bool out_of_memory =
        first.handled && first.replies == 1 && !first.reply.success &&
        first.reply.json == json_string("No hay memoria suficiente para completar la operación");
    // The next command runs as usual.
    const auto next = dispatch("get_settings", Json::object());
    ::_exit(out_of_memory ? (next.reply.success ? 0 : 2) : 1);
  }
  int status = 0;
  // Waiting reaps the child; WIFEXITED rules out a death by signal, such as one from running out
  // of memory outside the command.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no out-of-memory reply, 2: the next command failed";
}
#endif

}  // namespace

}  // namespace qh
