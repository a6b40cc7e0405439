/*
 * Captures a trailer's DNA from a save index. It finds the trailer unit, its trailer definition
 * block and its accessories, captured under V2 rules. Brand and model come from the first
 * accessory whose data path yields them under "/def/vehicle/trailer_owned/"; failing that, they
 * come from `trailer_brand_model` on the block, lowercased. `follow_road_train` then walks
 * "slave_trailer" links from block to block, appending each segment's accessories, definition
 * block and a log line. The text overload builds a `UnitIndex` for that one call.
 */
#include "detector/trailer_detection.hpp"
#include "dna/accessory_capture.hpp"
#include "dna/dna_capture.hpp"
#include "utils/regex.hpp"
#include "utils/text_join.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

// A chain of links that loops back on itself stops once this many segments are collected.
constexpr std::size_t max_slave_trailers = 8;

// The definition id a trailer block names with "trailer_definition:", or empty.
std::string_view trailer_definition_id(std::string_view trailer_block) {
  const auto match = fixed_regex(R"(trailer_definition:\s*(\S+))").find(trailer_block);
  return match ? match->text(1) : std::string_view{};
}

// The road-train trailers behind the main one, following at most eight "slave_trailer" links.
void follow_road_train(const UnitLookup& save, std::string_view current_block,
                       VehiclePreview& preview) {
  while (preview.slave_trailers.size() < max_slave_trailers) {
    const auto link = fixed_regex(R"(slave_trailer:\s*(\S+))").find(current_block);
    // A missing link, or one set to "null", ends the chain, as does a link to a trailer unit that
    // does not close.
    if (!link || link->text(1) == "null") return;
    auto block = find_unit_block(save, UnitKind::trailer, link->text(1));
    if (!block) return;
    SlaveTrailer slave{
        .accessories = capture_accessories(save, accessory_ids(*block)),
        .trailer_definition_block = find_trailer_def_block(save, trailer_definition_id(*block))};
    // The main trailer counts as segment 1, so the first slave, logged while `slave_trailers` is
    // still empty, is "segment 2".
    preview.logs.push_back(join_text("[Trailer] Detected slave_trailer (road-train segment ",
                                     preview.slave_trailers.size() + 2, ") with ",
                                     slave.accessories.size(), " accessories"));
    preview.slave_trailers.push_back(std::move(slave));
    // The next link is read from the slave's own block, so each segment names the one behind it.
    current_block = *block;
  }
}

}  // namespace

std::string find_trailer_def_block(const UnitLookup& save, std::string_view def_id) {
  if (def_id.empty() || def_id == "null") return {};
  return std::string(find_unit_block(save, UnitKind::trailer_def, def_id).value_or(""));
}

std::optional<VehiclePreview> capture_trailer_dna(const UnitLookup& save,
                                                  std::string_view trailer_id) {
  VehiclePreview preview;
  auto block = find_unit_block(save, UnitKind::trailer, trailer_id);
  if (!block) return std::nullopt;
  preview.trailer_definition_block = find_trailer_def_block(save, trailer_definition_id(*block));
  const std::vector<std::string> ids = accessory_ids(*block);
  preview.logs.push_back(join_text("[Trailer] Capturing DNA from ", ids.size(), " accessories..."));
  preview.accessories = capture_accessories(save, ids);
  for (const auto& accessory : preview.accessories) {
    // The first accessory that yields a brand wins; later ones are not looked at.
    if (!preview.brand.empty()) break;
    if (auto found = brand_model_from_data_path(accessory.data_path, "/def/vehicle/trailer_owned/",
                                                ModelParts::second_only)) {
      preview.brand = std::move(found->brand);
      preview.model = std::move(found->model);
    }
  }
  if (preview.brand.empty()) {
    const BrandModel fallback = trailer_brand_model(save, *block);
    preview.brand = lower_case(fallback.brand);
    preview.model = lower_case(fallback.model);
  }
  follow_road_train(save, *block, preview);
  // A trailer with no captured accessories gives nothing, even when it has a definition block or
  // road-train segments.
  if (preview.accessories.empty()) return std::nullopt;
  return preview;
}

std::optional<VehiclePreview> capture_trailer_dna(std::string_view save_text,
                                                  std::string_view trailer_id) {
  return capture_trailer_dna(UnitIndex(save_text), trailer_id);
}

}  // namespace qh
