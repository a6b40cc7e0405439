/*
 * Builds the truck list from the save's "trucks[...]" lines plus the truck the player drives. It
 * reads each truck unit for plate, brand and model and puts the driven truck first. TruckScan
 * works in the same three steps as the trailer scan. It keeps a reference to the PlayerVehicles it
 * was given, so that value must outlive the scan.
 */
#include "detector/truck_detection.hpp"

#include "detector/listed_ids.hpp"
#include "detector/player_vehicles.hpp"
#include "detector/sort_assigned_first.hpp"
#include "program_version.hpp"
#include "utils/decimal.hpp"
#include "utils/regex.hpp"
#include "utils/text_join.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

// The ids of the "trucks[...]" lines from the truck count on, up to the count (at least one).
OrderedIdSet listed_truck_ids(std::string_view text) {
  std::uint64_t limit = 0;
  std::size_t search_start = 0;
  if (const auto count = fixed_regex(R"((?m)^\s+trucks:\s+(\d+))").find(text)) {
    limit = read_u64_or_zero(count->text(1));
    // The list search starts at the count line, so "trucks[...]" lines before it are skipped.
    // Without a count it starts at byte 0 with limit 0 and takes one id.
    search_start = count->start();
  }
  return listed_ids(text, fixed_regex(R"(trucks\[\d+\]: ([^ \r\n]*))"), limit, search_start);
}

}  // namespace

TruckListResponse detect_trucks(const UnitLookup& save) {
  return detect_trucks(save, scan_player_vehicles(save.text()));
}

TruckScan::TruckScan(const UnitLookup& save, const PlayerVehicles& player) : player_(player) {
  response_.logs.push_back(join_text("Iniciando detección v", package_version, "+..."));
  OrderedIdSet listed = listed_truck_ids(save.text());
  // The driven truck is logged and appended only when it is not already listed.
  if (player.truck_id && listed.add(*player.truck_id)) {
    response_.logs.push_back(
        join_text("[INFO] Job truck detected (", *player.truck_id, "). Adding to list."));
  }
  ids_ = listed.take();
  found_.resize(ids_.size());
}

void TruckScan::read(const UnitLookup& save, std::size_t item) {
  const std::string& id = ids_[item];
  const auto block = find_unit_block(save, UnitKind::vehicle, id);
  // A truck whose unit is missing is dropped together with its log.
  if (!block) return;
  FleetTruck truck;
  truck.license_plate = read_license_plate(*block);
  auto [brand, model] = truck_brand_model(save, *block);
  truck.brand = std::move(brand);
  truck.model = std::move(model);
  // Comparing the optional with the id gives false when no truck is known, so then no truck is
  // assigned.
  truck.is_assigned = player_.truck_id == id;
  std::string log = join_text("  -> Detectado: ", truck.brand, " ", truck.model, " [",
                              truck.license_plate, "]", truck.is_assigned ? " (Conduciendo)" : "");
  truck.id = std::move(ids_[item]);
  found_.put(item, std::move(truck), std::move(log));
}

TruckListResponse TruckScan::finish() && {
  found_.take(response_.trucks, response_.logs);
  sort_assigned_first(response_.trucks);
  return std::move(response_);
}

TruckListResponse detect_trucks(const UnitLookup& save, const PlayerVehicles& player) {
  TruckScan scan(save, player);
  return read_every_vehicle(save, scan);
}

TruckListResponse detect_trucks(std::string_view text) {
  // One indexing pass marks both headers, so the player scan jumps between them instead of
  // searching the text.
  const UnitIndex index(text, player_vehicles_prefixes);
  return detect_trucks(index, scan_player_vehicles(index));
}

std::string read_license_plate(std::string_view block) {
  const auto match = fixed_regex(R"re(license_plate: "([^"]*)")re").find(block);
  if (!match) return "---";
  const std::string_view value = match->text(1);
  // Everything from the first "|" on is cut before tags are removed. For example, "<b>AB
  // 123</b>|x" becomes "<b>AB 123</b>" and then "AB 123".
  const std::string untagged =
      fixed_regex("<[^>]*>").replace_all(value.substr(0, value.find('|')), "");
  const std::string_view plate = trim_white_space(untagged);
  // A plate that is only tags or white space also gives "---".
  return plate.empty() ? "---" : std::string(plate);
}

BrandModel truck_brand_model(const UnitLookup& save, std::string_view block) {
  return vehicle_brand_model(save, block, "/def/vehicle/truck/", ModelParts::all_joined,
                             {"UNKNOWN", "CUSTOM"});
}

}  // namespace qh
