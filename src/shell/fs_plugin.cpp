#include <algorithm>
#include <array>

#include "shell/bridge.hpp"
#include "shell/plugins.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// Every operation of the family that names a path. The grant gives the family a path
// scope that lets no path in, so each of them is refused before it touches anything.
constexpr std::array<std::string_view, 6> path_operations{
    "exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines"};

class FsPlugin final : public Plugin {
 public:
  std::string_view family() const override { return "plugin:fs"; }

  bool invoke(const HostCall& call) override {
    if (std::ranges::find(path_operations, call.operation) == path_operations.end()) return false;
    const auto path = call.arguments.find("path");
    if (path == call.arguments.end() || !path->is_string()) {
      call.reply(error_reply(join_text("plugin:fs|", call.operation, " needs the text `path`")));
      return true;
    }
    const auto& scopes = call.context.access.global_scopes;
    const auto scope = scopes.find(std::string(family()));
    const std::string path_text = path->get<std::string>();
    if (scope == scopes.end() || !path_in_scope(scope->second, path_text)) {
      call.reply(error_reply(join_text("forbidden path: ", path_text)));
      return true;
    }
    return false;  // inside the scope: this shell does not provide the operation itself
  }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace qh
