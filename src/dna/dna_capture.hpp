#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "dna/vehicle_preview.hpp"
#include "utils/unit_index.hpp"

namespace qh {

// One truck's DNA: engine version 2 selects the V2 rules, any other value V1.
[[nodiscard]] std::optional<VehiclePreview> capture_truck_dna(std::string_view save_text,
                                                              std::string_view truck_id,
                                                              std::uint8_t engine_version);

// One trailer's DNA with its trailer definition and road-train trailers.
[[nodiscard]] std::optional<VehiclePreview> capture_trailer_dna(std::string_view save_text,
                                                                std::string_view trailer_id);

// Overloads of the captures over an index the caller already built.
[[nodiscard]] std::optional<VehiclePreview> capture_truck_dna(const UnitLookup& save,
                                                              std::string_view truck_id,
                                                              std::uint8_t engine_version);
[[nodiscard]] std::optional<VehiclePreview> capture_trailer_dna(const UnitLookup& save,
                                                                std::string_view trailer_id);

}  // namespace qh
