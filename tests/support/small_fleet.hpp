#pragma once

#include <string_view>

namespace qh {

// The units of a small fleet that follow the player's unit (which lists trucks v.1 and v.2
// and trailer t.1), through the text's last line: the player's vehicles, a Scania and a Volvo
// with one accessory each, and a Krone trailer with its definition and accessory.
inline constexpr std::string_view small_fleet_units =
    "player_vehicles : pv {\n vehicle: v.2\n trailer: t.1\n stored_trailer_attached: true\n}\n"
    "vehicle : v.1 {\n license_plate: \"AB 1|x\"\n accessories[0]: a.1\n}\n"
    "vehicle : v.2 {\n accessories[0]: a.2\n}\n"
    "vehicle_accessory : a.1 {\n data_path: \"/def/vehicle/truck/scania.r/c.sii\"\n}\n"
    "vehicle_accessory : a.2 {\n data_path: \"/def/vehicle/truck/volvo.fh16/c.sii\"\n}\n"
    "trailer : t.1 {\n trailer_definition: d.1\n accessories[0]: a.3\n}\n"
    "trailer_def : d.1 {\n axles: 3\n body_type: curtain\n}\n"
    "vehicle_accessory : a.3 {\n data_path: \"/def/vehicle/trailer_owned/krone.cool/c.sii\"\n}\n"
    "}\n";

}  // namespace qh
