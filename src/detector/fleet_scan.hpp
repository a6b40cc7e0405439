#pragma once

#include <string_view>

#include "detector/fleet_records.hpp"
#include "utils/unit_index.hpp"

namespace qh {

// The trucks and the trailers of the save with both scans' logs.
[[nodiscard]] FleetResponse scan_fleet(const UnitLookup& save);
[[nodiscard]] FleetResponse scan_fleet(std::string_view text);

}  // namespace qh
