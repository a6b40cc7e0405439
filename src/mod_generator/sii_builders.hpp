#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dna/vehicle_preview.hpp"

namespace qh {

// The SII texts of a generated mod. Values are written as they are given: nothing is
// escaped or validated.

// Appends one accessory unit per accessory, named ".zel." + prefix + index (two digits or
// more), each followed by an empty line.
void write_accessory_units(std::string& text, const std::vector<Accessory>& accessories,
                           std::string_view prefix);

// The truck's vehicle file: unit ".zel.v01" with its accessories ".zel.pNN".
[[nodiscard]] std::string build_truck_sii(const std::vector<Accessory>& accessories);

// The trailer's vehicle file: the first trailer ".zel.v01" and the road-train trailers
// chained behind it through slave_trailer.
[[nodiscard]] std::string build_trailer_sii(const VehiclePreview& preview,
                                            std::string_view trailer_def_unit_name);

struct TrailerDefinitionFile {
  std::string text;
  std::string unit_name;  // "trailer_def.zel.h" + 10 hex digits of the identifier's hash
};

// The trailer-definition file of a trailer mod, with the body of the captured definition
// block (or default lines when there is none) and a source name of the mod's own.
[[nodiscard]] TrailerDefinitionFile build_trailer_def_sii(std::string_view trailer_definition_block,
                                                          std::string_view unique_id);

// False for the lines of a captured definition that the mod must not copy: its own
// "source_name:" and "trailer:" lines.
[[nodiscard]] bool keep_trailer_def_line(std::string_view line);

}  // namespace qh
