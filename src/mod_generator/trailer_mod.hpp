#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dna/vehicle_preview.hpp"
#include "mod_generator/pack_result.hpp"

namespace qh {

// Builds the complete mod of a captured trailer, with its trailer definition and the
// road-train trailers chained behind it, in the way generate_truck_mod builds a truck's.
[[nodiscard]] std::expected<PackResult, std::string> generate_trailer_mod(
    const VehiclePreview& preview, std::string_view mod_name, std::string_view author,
    const std::filesystem::path& archive_path, std::optional<std::span<const unsigned char>> icon,
    std::string_view language, std::string_view game);

// The in-game dealer of a trailer brand folder: a truck brand's token when the folder
// names one, else the first trailer brand the folder contains, else "scs".
[[nodiscard]] std::string trailer_dealer_brand(std::string_view brand_folder);

}  // namespace qh
