#include "shell/bridge.hpp"

#include "utils/text_join.hpp"

std::string command_not_found_text(std::string_view command) {
  return join_text("Command ", command, " not found");
}
