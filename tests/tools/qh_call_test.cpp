// qh-call run as the built program: each line of its standard input answers as the
// one-command form would, on one line, as soon as it is run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "temp_home.hpp"

extern char** environ;

namespace qh {

namespace {

namespace fs = std::filesystem;

std::string json_string(std::string_view text) { return nlohmann::json(text).dump(); }

// Starts qh-call with `arguments` and the three standard streams on the given descriptors.
pid_t start_qh_call(const std::vector<std::string>& arguments, int in, int out, int err) {
  std::vector<std::string> words = {QH_CALL_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t child = -1;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? child : -1;
}

struct Finished {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string out;
  std::string err;
};

// Runs qh-call to its end with `input` on its standard input.
Finished run_qh_call(const std::vector<std::string>& arguments, std::string_view input) {
  const TempDir streams;
  write_text_file(streams.path() / "in", input);
  const auto open_stream = [&](const char* name, int flags) {
    return ::open((streams.path() / name).c_str(), flags | O_CLOEXEC, 0600);
  };
  const int in = open_stream("in", O_RDONLY);
  const int out = open_stream("out", O_WRONLY | O_CREAT);
  const int err = open_stream("err", O_WRONLY | O_CREAT);
  const pid_t child = start_qh_call(arguments, in, out, err);
  ::close(in);
  ::close(out);
  ::close(err);
  Finished finished;
  int wait_status = 0;
  if (child > 0 && ::waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) {
    finished.status = WEXITSTATUS(wait_status);
  }
  finished.out = read_text_file(streams.path() / "out");
  finished.err = read_text_file(streams.path() / "err");
  return finished;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The one-command form of a request line: the name, and what follows the first blank.
std::vector<std::string> one_command_arguments(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {std::string(line)};
  return {std::string(line.substr(0, blank)), std::string(line.substr(blank + 1))};
}

// What the standard-input form answers for the one-command form's run.
std::string answer_of(const Finished& one_command) {
  const std::string status = std::to_string(one_command.status) + " ";
  switch (one_command.status) {
    case 0:
    case 1:
      return status + one_command.out.substr(0, one_command.out.size() - 1);
    case 2:
      return status + json_string(one_command.out.substr(0, one_command.out.size() - 1));
    case 3: {
      const std::string_view err = one_command.err;
      const std::string_view prefix = "qh-call: ";
      if (!err.starts_with(prefix) || !err.ends_with('\n')) return "unexpected: " + one_command.err;
      return status + json_string(err.substr(prefix.size(), err.size() - prefix.size() - 1));
    }
    default:
      return "unexpected status " + status;
  }
}

struct Request {
  std::string line;
  int status;
  std::optional<std::string> reply;  // when it is known in full
};

TEST(QhCallLines, EachLineAnswersAsTheOneCommandFormWould) {
  const TempDataHome home;
  const std::vector<Request> requests = {
      // A name alone has no arguments.
      {"get_settings", 0, std::nullopt},
      {"get_settings {}", 0, std::nullopt},
      {"get_fleet {}", 1,
       json_string("invalid args `game` for command `get_fleet`: command get_fleet missing "
                   "required key game")},
      {"nope", 2, json_string("Command nope not found")},
      {"nope {}", 2, json_string("Command nope not found")},
      // An empty line is the command named "".
      {"", 2, json_string("Command  not found")},
      // A blank after the name starts arguments, even empty ones.
      {"get_settings ", 3, std::nullopt},
      {"get_fleet {", 3, std::nullopt},
      {"get_fleet {} {}", 3, std::nullopt},
  };
  std::string input;
  for (const auto& request : requests) input += request.line + '\n';
  const Finished lines = run_qh_call({}, input);
  EXPECT_EQ(lines.status, 0);
  EXPECT_EQ(lines.err, "");
  const std::vector<std::string> answers = lines_of(lines.out);
  ASSERT_EQ(answers.size(), requests.size()) << lines.out;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Request& request = requests[i];
    SCOPED_TRACE("request \"" + request.line + "\"");
    const Finished one_command = run_qh_call(one_command_arguments(request.line), "");
    EXPECT_EQ(one_command.status, request.status);
    EXPECT_EQ(answers[i], answer_of(one_command));
    EXPECT_TRUE(answers[i].starts_with(std::to_string(request.status) + " ")) << answers[i];
    if (request.reply) {
      EXPECT_EQ(answers[i], std::to_string(request.status) + " " + *request.reply);
    }
    if (request.status == 3) {
      EXPECT_TRUE(answers[i].starts_with("3 \"the arguments are not JSON: ")) << answers[i];
    }
  }
}

TEST(QhCallLines, AnEmptyInputAndALastLineWithoutItsEnd) {
  const TempDataHome home;
  const Finished empty = run_qh_call({}, "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  const Finished unended = run_qh_call({}, "nope");
  EXPECT_EQ(unended.status, 0);
  EXPECT_EQ(unended.out, "2 " + json_string("Command nope not found") + "\n");
}

TEST(QhCallLines, MoreThanOneCommandIsTheUsageWithAStatusOfItsOwn) {
  const Finished run = run_qh_call({"get_settings", "{}", "{}"}, "get_settings\n");
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("usage: qh-call")) << run.err;
}

// qh-call in the standard-input form, its two ends held by the test.
class LineSession {
 public:
  LineSession() {
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) std::abort();
    pid_ = start_qh_call({}, to_child[0], from_child[1], 2);
    ::close(to_child[0]);
    ::close(from_child[1]);
    requests_ = to_child[1];
    answers_ = from_child[0];
  }
  LineSession(const LineSession&) = delete;
  LineSession& operator=(const LineSession&) = delete;
  ~LineSession() {
    close_requests();
    if (answers_ >= 0) ::close(answers_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Writes one request and reads its answer while the input stays open; nullopt when none
  // comes within a minute (the answer was held back) or the process ended.
  std::optional<std::string> ask(const std::string& line) {
    const std::string request = line + '\n';
    if (::write(requests_, request.data(), request.size()) !=
        static_cast<ssize_t>(request.size())) {
      return std::nullopt;
    }
    std::string answer;
    while (true) {
      pollfd ready{.fd = answers_, .events = POLLIN, .revents = 0};
      if (::poll(&ready, 1, 60'000) != 1) return std::nullopt;
      char byte = 0;
      if (::read(answers_, &byte, 1) != 1) return std::nullopt;
      if (byte == '\n') return answer;
      answer.push_back(byte);
    }
  }

  // Ends the input; the exit status (-1 when it did not exit).
  int finish() {
    close_requests();
    int status = 0;
    const pid_t waited = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void close_requests() {
    if (requests_ >= 0) ::close(requests_);
    requests_ = -1;
  }
  pid_t pid_ = -1;
  int requests_ = -1;
  int answers_ = -1;
};

TEST(QhCallLines, AnswersEachRequestBeforeTheNextInOneProcess) {
  const TempDataHome home;
  ASSERT_TRUE(fs::is_empty(home.path()));
  LineSession session;
  // A text with a line break and a tab, saved by one request and read back by the next.
  EXPECT_EQ(
      session.ask(
          R"(save_settings {"settings":{"ets2_path":"/games\nets2","default_author":"a\tb"}})"),
      "0 null");
  EXPECT_EQ(session.ask("get_settings"),
            R"(0 {"ats_path":null,"ets2_path":"/games\nets2","language":null,)"
            R"("default_author":"a\tb","engine_version":null})");
  EXPECT_EQ(session.ask("nope"), "2 " + json_string("Command nope not found"));
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace

}  // namespace qh
