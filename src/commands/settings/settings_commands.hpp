#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "commands/settings/app_settings.hpp"
#include "main/app_handle.hpp"

// The application-data folder: the user's data folder joined with the application's
// identifier. Fails only when the user's data folder is unknown.
[[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir(const AppHandle& app);

// Reads "settings.json"; every failure gives the defaults.
[[nodiscard]] AppSettings get_settings(const AppHandle& app);

// Replaces "settings.json" whole, creating the folder when missing.
[[nodiscard]] std::expected<void, std::string> save_settings(const AppHandle& app,
                                                             const AppSettings& settings);
