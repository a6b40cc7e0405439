#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "mod_generator/pack_result.hpp"
#include "platform/app_handle.hpp"

namespace qh {

// Captures the truck again from the save and packs it into "<game folder>/mod/<name>.scs".
[[nodiscard]] std::expected<PackResult, std::string> pack_truck(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, std::string_view truck_id, std::string_view mod_name,
    std::string_view author, const std::optional<std::string>& custom_path,
    std::string_view language, std::uint8_t engine_version);

// The same for a trailer, with its trailer definition and road train.
[[nodiscard]] std::expected<PackResult, std::string> pack_trailer(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, std::string_view trailer_id, std::string_view mod_name,
    std::string_view author, const std::optional<std::string>& custom_path,
    std::string_view language);

// The archive's file name: the mod name with blanks as "_", lower-cased, and ".scs".
[[nodiscard]] std::string archive_file_name(std::string_view mod_name);

}  // namespace qh
