#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qh {

// The game's folder: an existing custom folder, else the game's default folder.
[[nodiscard]] std::optional<std::filesystem::path> find_game_dir(
    std::string_view game, const std::optional<std::string>& custom_path);

}  // namespace qh
