#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "editor/list_entry.hpp"
#include "platform/app_handle.hpp"

namespace qh {

// The game's profiles, or "No se pudieron listar los perfiles".
[[nodiscard]] std::expected<std::vector<ListEntry>, std::string> get_profiles(
    const std::string& game, const std::optional<std::string>& custom_path);

// Up to six save slots of the profile, or "No se pudieron listar las partidas".
[[nodiscard]] std::expected<std::vector<ListEntry>, std::string> get_saves(
    const AppHandle& app, const std::string& game, const std::string& profile_id,
    const std::optional<std::string>& custom_path);

}  // namespace qh
