// qh-call COMMAND [JSON-ARGS]: runs one request through dispatch_command, as the page
// would, and prints the reply. Exit status: 0 success, 1 error reply, 2 unknown command,
// 3 arguments that are not JSON.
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

// What one request gave: the exit status and its text. For 0 and 1 the text is the reply's
// JSON, for 2 command_not_found_text, for 3 why the arguments are not JSON.
struct CallOutcome {
  int status = 0;
  std::string text;
};

// Runs `command` with the JSON text `arguments` (none: an object without keys).
CallOutcome call_command(std::string_view command, std::optional<std::string_view> arguments) {
  CommandRequest request{
      .command = std::string(command), .arguments = Json::object(), .app = AppHandle{}};
  if (arguments) {
    auto parsed = parse_outside_json(*arguments);
    if (!parsed) return {.status = 3, .text = std::move(parsed.error())};
    request.arguments = std::move(*parsed);
  }
  CallOutcome outcome;
  const bool handled = dispatch_command(request, [&](CommandReply reply) {
    outcome = {.status = reply.success ? 0 : 1, .text = std::move(reply.json)};
  });
  if (!handled) return {.status = 2, .text = command_not_found_text(request.command)};
  return outcome;
}

std::string not_json_text(std::string_view reason) {
  return join_text("the arguments are not JSON: ", reason);
}

int call_one_command(std::string_view command, std::optional<std::string_view> arguments) {
  const CallOutcome outcome = call_command(command, arguments);
  if (outcome.status == 3) {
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
    case 2:
      reply = error_reply(outcome.text).json;
      break;
    case 3:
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
  return 0;
}

}  // namespace

int call_command_line(int argc, char** argv) {
  if (argc == 1) return call_lines_of_input();
  if (argc > 3) {
    std::cerr << "usage: qh-call [COMMAND [JSON-ARGS]] (no command: requests from standard "
                 "input, one a line)\n";
    return 3;
  }
  return call_one_command(argv[1],
                          argc == 3 ? std::optional<std::string_view>(argv[2]) : std::nullopt);
}

}  // namespace qh

int main(int argc, char** argv) { return qh::call_command_line(argc, argv); }
