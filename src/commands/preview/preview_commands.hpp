#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "dna/vehicle_preview.hpp"
#include "platform/app_handle.hpp"

namespace qh {

// One truck's captured DNA from a save slot.
[[nodiscard]] std::expected<VehiclePreview, std::string> get_truck_preview(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, std::string_view truck_id,
    const std::optional<std::string>& custom_path, std::uint8_t engine_version);

// One trailer's captured DNA, with its definition and road train, from a save slot.
[[nodiscard]] std::expected<VehiclePreview, std::string> get_trailer_preview(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, std::string_view trailer_id,
    const std::optional<std::string>& custom_path);

}  // namespace qh
