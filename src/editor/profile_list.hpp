#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/list_entry.hpp"

namespace qh {

// The game's profiles, newest first; named after their hexadecimal folder names when those
// decode to UTF-8. Nothing without a game folder or its "profiles" folder.
[[nodiscard]] std::optional<std::vector<ListEntry>> list_profiles(
    std::string_view game, const std::optional<std::string>& custom_path);

}  // namespace qh
