#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/app_handle.hpp"

namespace qh {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. Both the
// application-data folder and the Linux games' own folders live below it.
[[nodiscard]] std::expected<std::filesystem::path, std::string> user_data_home();

// The application-data folder: the user's data folder joined with the application's
// identifier. Fails only when the user's data folder is unknown.
[[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir(const AppHandle& app);

}  // namespace qh
