// qh-call COMMAND [JSON-ARGS]: runs one request through dispatch_command, as the page
// would, and prints the reply. Exit status: 0 success, 1 error reply, 2 unknown command,
// 3 arguments that are not JSON.
#include <cstdio>
#include <iostream>
#include <string>

#include "main/dispatch_command.hpp"

namespace qh {

int call_command_line(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: qh-call COMMAND [JSON-ARGS]\n";
    return 3;
  }
  CommandRequest request{.command = argv[1], .arguments = Json::object(), .app = AppHandle{}};
  if (argc == 3) {
    auto arguments = parse_outside_json(argv[2]);
    if (!arguments) {
      std::cerr << "qh-call: the arguments are not JSON: " << arguments.error() << '\n';
      return 3;
    }
    request.arguments = std::move(*arguments);
  }
  int status = 0;
  const bool handled = dispatch_command(request, [&](CommandReply reply) {
    std::cout << reply.json << '\n';
    status = reply.success ? 0 : 1;
  });
  if (!handled) {
    std::cout << command_not_found_text(request.command) << '\n';
    return 2;
  }
  return status;
}

}  // namespace qh

int main(int argc, char** argv) { return qh::call_command_line(argc, argv); }
