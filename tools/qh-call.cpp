// qh-call COMMAND [JSON-ARGS]: runs one request through dispatch_command, as the page
// would, and prints the reply; its exit statuses are `exit_status` below.
//
// qh-call with no command reads requests from standard input, one a line ("COMMAND" or
// "COMMAND JSON-ARGS", the two parted by the first blank), runs them in turn in this one
// process, as the window does, and answers each on one line: the exit status the one-command
// form would give, one blank, the reply. Every reply of this form is JSON: an unknown command
// or arguments that are not JSON answer with their error text as a JSON string. An empty
// line is the command named "" (unknown). It ends with status 0 at the end of the input.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "main/dispatch_command.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// The exit statuses; the standard-input form writes the first four before its answers.
namespace exit_status {
constexpr int success = 0;
constexpr int error_reply = 1;
constexpr int unknown_command = 2;
constexpr int arguments_not_json = 3;
constexpr int usage = 4;  // more words than a command and its arguments
}  // namespace exit_status

// What one request gave: the exit status and its text. For a success and an error reply the
// text is the reply's JSON, for an unknown command command_not_found_text, for arguments that
// are not JSON why they are not.
struct CallOutcome {
  int status = exit_status::success;
  std::string text;
};

// Runs `command` with the JSON text `arguments` (none: an object without keys).
CallOutcome call_command(std::string_view command, std::optional<std::string_view> arguments) {
  CommandRequest request{
      .command = std::string(command), .arguments = Json::object(), .app = AppHandle{}};
  if (arguments) {
    auto parsed = parse_outside_json(*arguments);
    if (!parsed) {
      return {.status = exit_status::arguments_not_json, .text = std::move(parsed.error())};
    }
    request.arguments = std::move(*parsed);
  }
  CallOutcome outcome;
  const bool handled = dispatch_command(request, [&](CommandReply reply) {
    outcome = {.status = reply.success ? exit_status::success : exit_status::error_reply,
               .text = std::move(reply.json)};
  });
  if (!handled) {
    return {.status = exit_status::unknown_command,
            .text = command_not_found_text(request.command)};
  }
  return outcome;
}

std::string not_json_text(std::string_view reason) {
  return join_text("the arguments are not JSON: ", reason);
}

int call_one_command(std::string_view command, std::optional<std::string_view> arguments) {
  const CallOutcome outcome = call_command(command, arguments);
  if (outcome.status == exit_status::arguments_not_json) {
    std::cerr << "qh-call: " << not_json_text(outcome.text) << '\n';
  } else {
    std::cout << outcome.text << '\n';
  }
  return outcome.status;
}

// One answer line of the standard-input form.
std::string answer_line(const CallOutcome& outcome) {
  std::string reply;
  switch (outcome.status) {
    case exit_status::unknown_command:
      reply = error_reply(outcome.text).json;
      break;
    case exit_status::arguments_not_json:
      reply = error_reply(not_json_text(outcome.text)).json;
      break;
    default:
      reply = outcome.text;
  }
  return join_text(outcome.status, ' ', reply);
}

int call_lines_of_input() {
  for (std::string line; std::getline(std::cin, line);) {
    const std::size_t blank = line.find(' ');
    const std::string_view text(line);
    const CallOutcome outcome = blank == std::string::npos
                                    ? call_command(text, std::nullopt)
                                    : call_command(text.substr(0, blank), text.substr(blank + 1));
    // The caller waits for each answer before it writes the next request.
    std::cout << answer_line(outcome) << '\n' << std::flush;
  }
  return exit_status::success;
}

}  // namespace

int call_command_line(int argc, char** argv) {
  if (argc == 1) return call_lines_of_input();
  if (argc > 3) {
    std::cerr << "usage: qh-call [COMMAND [JSON-ARGS]] (no command: requests from standard "
                 "input, one a line)\n";
    return exit_status::usage;
  }
  return call_one_command(argv[1],
                          argc == 3 ? std::optional<std::string_view>(argv[2]) : std::nullopt);
}

}  // namespace qh

int main(int argc, char** argv) { return qh::call_command_line(argc, argv); }
