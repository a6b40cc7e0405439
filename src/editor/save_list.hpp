#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/list_entry.hpp"
#include "platform/app_handle.hpp"

namespace qh {

// The slot's name from the text of its "info.sii": the value of the first "name:" line that
// is not empty, without its double quotes and with the game's \xNN byte escapes decoded.
[[nodiscard]] std::optional<std::string> slot_name_from_info(std::string_view info_text);

// The text with every "\x" and two hexadecimal digits turned into that byte, when the result
// is UTF-8; otherwise the text as it is.
[[nodiscard]] std::string decode_byte_escapes(std::string_view text);

// The profile's six newest save slots, named from their "info.sii" when it gives a name.
// Nothing without a game folder or the profile's "save" folder.
[[nodiscard]] std::optional<std::vector<ListEntry>> list_saves(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    const std::optional<std::string>& custom_path);

}  // namespace qh
