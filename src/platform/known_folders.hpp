#pragma once

#include <expected>
#include <filesystem>
#include <string>

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. Both the
// application-data folder and the Linux games' own folders live below it.
[[nodiscard]] std::expected<std::filesystem::path, std::string> user_data_home();
