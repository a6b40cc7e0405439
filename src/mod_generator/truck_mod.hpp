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

// Builds the complete mod of a captured truck in "temp_mod" beside the archive, packs it
// into the archive and removes the temporary folder again. Returns what it did, or the
// error text of the step that failed.
[[nodiscard]] std::expected<PackResult, std::string> generate_truck_mod(
    const VehiclePreview& preview, std::string_view mod_name, std::string_view author,
    const std::filesystem::path& archive_path, std::optional<std::span<const unsigned char>> icon,
    std::string_view language, std::string_view game);

// The in-game dealer of a truck brand folder ("volvo_fh" gives "@@brand_volvo@@"); a folder
// of no known truck brand is given back unchanged.
[[nodiscard]] std::string brand_token(std::string_view brand_folder);

}  // namespace qh
