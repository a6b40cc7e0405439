#pragma once

#include <memory>

#include "shell/app_builder.hpp"

namespace qh {

// The shell's three plugins, in the order the program adds them.

// "plugin:opener": opens addresses that pass the link rule with the system's default
// program; its page script hands target="_blank" clicks on http, https, mailto and tel
// links to it instead of the web view.
[[nodiscard]] std::unique_ptr<Plugin> make_opener_plugin();

// "plugin:dialog": the folder-choice dialog.
[[nodiscard]] std::unique_ptr<Plugin> make_dialog_plugin();

// "plugin:fs": the file-system operations, limited to the family's path scope.
[[nodiscard]] std::unique_ptr<Plugin> make_fs_plugin();

}  // namespace qh
