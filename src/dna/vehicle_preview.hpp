#pragma once

#include <string>
#include <vector>

namespace qh {

// One captured accessory unit of a vehicle.
struct Accessory {
  std::string unit_type;
  std::string category;  // always empty
  std::string data_path;
  std::vector<std::string> raw_attributes;

  bool operator==(const Accessory&) const = default;
};

// One further trailer of a road train.
struct SlaveTrailer {
  std::vector<Accessory> accessories;
  std::string trailer_definition_block;

  bool operator==(const SlaveTrailer&) const = default;
};

// A captured vehicle: what the previews show and what the mod generators consume.
struct VehiclePreview {
  std::string brand;
  std::string model;
  std::vector<Accessory> accessories;
  std::vector<std::string> logs;
  std::string trailer_definition_block;
  std::vector<SlaveTrailer> slave_trailers;

  bool operator==(const VehiclePreview&) const = default;
};

}  // namespace qh
