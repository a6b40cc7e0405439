#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/unit_index.hpp"

namespace qh {

// Every id of the block's "accessories[...]" lines in order, as they stand: duplicates, empty
// ids and "null" stay.
[[nodiscard]] std::vector<std::string> accessory_ids(std::string_view unit_block);

// Brand and model as a data path's fifth "/" piece gives them, in the data path's own case.
struct BrandModel {
  std::string brand;
  std::string model;

  bool operator==(const BrandModel&) const = default;
};

// How the model is taken from the fifth piece's "."-separated parts after the first.
enum class ModelParts { all_joined, second_only };

// For a data path that contains `marker` and has at least five "/" pieces: brand is the first
// "." part of the fifth piece, the model the rest (as `parts` says), or the brand again when
// the piece has no ".". Nothing otherwise.
[[nodiscard]] std::optional<BrandModel> brand_model_from_data_path(std::string_view data_path,
                                                                   std::string_view marker,
                                                                   ModelParts parts);

// The brand and model of the first accessory of the vehicle block whose unit has a data path
// that `brand_model_from_data_path` accepts, upper-cased; `fallback` when there is none.
[[nodiscard]] BrandModel vehicle_brand_model(const UnitLookup& save, std::string_view block,
                                             std::string_view marker, ModelParts parts,
                                             const BrandModel& fallback);

}  // namespace qh
