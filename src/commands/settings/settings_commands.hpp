#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "commands/settings/app_settings.hpp"
#include "platform/app_handle.hpp"

namespace qh {

// Reads "settings.json"; every failure gives the defaults.
[[nodiscard]] AppSettings get_settings(const AppHandle& app);

// Replaces "settings.json" whole, creating the folder when missing.
[[nodiscard]] std::expected<void, std::string> save_settings(const AppHandle& app,
                                                             const AppSettings& settings);

}  // namespace qh
