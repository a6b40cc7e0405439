#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "detector/fleet_records.hpp"
#include "platform/app_handle.hpp"

namespace qh {

// The trucks and trailers of one save slot.
[[nodiscard]] std::expected<FleetResponse, std::string> get_fleet(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, const std::optional<std::string>& custom_path);

// The trucks of one save slot.
[[nodiscard]] std::expected<TruckListResponse, std::string> get_truck_list(
    const AppHandle& app, std::string_view game, std::string_view profile_id,
    std::string_view save_id, const std::optional<std::string>& custom_path);

}  // namespace qh
