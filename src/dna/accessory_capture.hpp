#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detector/vehicle_accessories.hpp"
#include "dna/vehicle_preview.hpp"
#include "utils/unit_index.hpp"

namespace qh {

// The two rule sets of a capture; they differ in the "_nameless" line filter only.
enum class CaptureRules { v1, v2 };

// One accessory unit with its type, data path and the attribute lines that pass the filter;
// nothing when the unit is missing, does not close, or its data path comes out empty.
[[nodiscard]] std::optional<Accessory> capture_accessory(const UnitLookup& save,
                                                         std::string_view id, CaptureRules rules);

// `capture_accessory` under the V2 filter for each id in order, keeping what it captures.
[[nodiscard]] std::vector<Accessory> capture_accessories(const UnitLookup& save,
                                                         const std::vector<std::string>& ids);

// The line with every "data_path:" removed.
[[nodiscard]] std::string remove_data_path_key(std::string_view line);

// The trailer definition unit with that id as it stands in the save; empty when the id is
// empty or "null", or no such unit closes.
[[nodiscard]] std::string find_trailer_def_block(const UnitLookup& save, std::string_view def_id);

}  // namespace qh
