#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_handle.hpp"
#include "utils/text_buffer.hpp"

namespace qh {

// A slot's decoded "game.sii" and the game folder it was found in.
struct LoadedSave {
  std::filesystem::path game_dir;
  TextBuffer text;
};

// The common first step of every command that reads a save.
[[nodiscard]] std::expected<LoadedSave, std::string> load_save_text(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, const std::optional<std::string>& custom_path);

}  // namespace qh
