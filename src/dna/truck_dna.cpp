/*
 * Captures a truck's DNA. It finds the vehicle unit and captures each listed accessory under V1 or
 * V2 rules, chosen by engine version. Brand and model come from the first data path that yields
 * them under "/def/vehicle/truck/" with all model parts joined; failing that, they come from
 * `truck_brand_model`, lowercased. The result is nothing when no accessory is captured. The text
 * overload indexes the save for that one call.
 */
#include "detector/truck_detection.hpp"
#include "dna/accessory_capture.hpp"
#include "dna/dna_capture.hpp"
#include "utils/text_join.hpp"
#include "utils/unicode.hpp"

namespace qh {

std::optional<VehiclePreview> capture_truck_dna(const UnitLookup& save, std::string_view truck_id,
                                                std::uint8_t engine_version) {
  // Only exactly 2 selects V2: 0, 1, 3 or 255 all give V1.
  const CaptureRules rules = engine_version == 2 ? CaptureRules::v2 : CaptureRules::v1;
  VehiclePreview preview;
  const auto block = find_unit_block(save, UnitKind::vehicle, truck_id);
  if (!block) return std::nullopt;
  const std::vector<std::string> ids = accessory_ids(*block);
  if (rules == CaptureRules::v2) {
    preview.logs.push_back(
        join_text("[V2] Garnet Engine - Capturing DNA from ", ids.size(), " accessories..."));
    preview.logs.emplace_back("[V2] Deft Paint Copy enabled (detecting custom color pointers)");
  } else {
    preview.logs.push_back(join_text("[V1] Capturing DNA from ", ids.size(), " accessories..."));
  }
  for (const auto& id : ids) {
    auto accessory = capture_accessory(save, id, rules);
    if (!accessory) continue;
    // Brand and model are set together by the first accessory that yields them, and every captured
    // accessory is still kept.
    if (preview.brand.empty()) {
      if (auto found = brand_model_from_data_path(accessory->data_path, "/def/vehicle/truck/",
                                                  ModelParts::all_joined)) {
        preview.brand = std::move(found->brand);
        preview.model = std::move(found->model);
      }
    }
    preview.accessories.push_back(std::move(*accessory));
  }
  if (preview.brand.empty()) {
    const BrandModel fallback = truck_brand_model(save, *block);
    preview.brand = lower_case(fallback.brand);
    preview.model = lower_case(fallback.model);
  }
  // The fallback brand is worked out before this check, even when the result is then dropped.
  if (preview.accessories.empty()) return std::nullopt;
  return preview;
}

std::optional<VehiclePreview> capture_truck_dna(std::string_view save_text,
                                                std::string_view truck_id,
                                                std::uint8_t engine_version) {
  return capture_truck_dna(UnitIndex(save_text), truck_id, engine_version);
}

}  // namespace qh
