/*
 * Builds the trailer list from the player unit's "trailers[...]" lines plus the hooked trailers.
 * It then reads each trailer unit for plate, brand, model, axle count and body type. TrailerScan
 * splits the work so that reads can be shared out over workers. The constructor fixes ids_ and
 * sizes found_, read fills one slot per item, and finish gathers the slots in list order with the
 * assigned trailers moved first.
 */
#include "detector/trailer_detection.hpp"

#include "detector/listed_ids.hpp"
#include "detector/player_vehicles.hpp"
#include "detector/sort_assigned_first.hpp"
#include "detector/truck_detection.hpp"
#include "program_version.hpp"
#include "utils/decimal.hpp"
#include "utils/regex.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// The ids of the player unit's "trailers[...]" lines, up to its count (at least one).
OrderedIdSet listed_trailer_ids(std::string_view player_block) {
  std::uint64_t limit = 0;
  if (const auto count = fixed_regex(R"(trailers:\s+(\d+))").find(player_block)) {
    limit = read_u64_or_zero(count->text(1));
  }
  return listed_ids(player_block, fixed_regex(R"(trailers\[\d+\]: ([^ \r\n]*))"), limit);
}

// Axle count and body type from the trailer's definition unit.
void read_trailer_definition(const UnitLookup& save, std::string_view trailer_block,
                             FleetTrailer& trailer) {
  // The defaults are set first so that every early return leaves 0 axles and "unknown".
  trailer.axles = 0;
  trailer.body_type = "unknown";
  const auto definition_id = fixed_regex(R"(trailer_definition: ([^ \r\n]*))").find(trailer_block);
  if (!definition_id) return;
  const auto definition = find_unit_block(save, UnitKind::trailer_def, definition_id->text(1));
  if (!definition) return;
  if (const auto axles = fixed_regex(R"(axles:\s+(\d+))").find(*definition)) {
    trailer.axles = read_u32_or_zero(axles->text(1));
  }
  if (const auto body = fixed_regex(R"(body_type:\s+(\w+))").find(*definition)) {
    trailer.body_type = body->text(1);
  }
}

}  // namespace

FleetResponse detect_trailers(const UnitLookup& save) {
  return detect_trailers(save, scan_player_vehicles(save.text()));
}

TrailerScan::TrailerScan(const UnitLookup& save, const PlayerVehicles& player)
    : hooked_ids_(player.trailer_ids.begin(), player.trailer_ids.end()) {
  response_.logs.push_back(join_text("Detectando trailers v", package_version, "+..."));
  const auto player_header = fixed_regex(R"((?m)^player : _nameless\.\S+ \{)").find(save.text());
  // Without a player unit, ids_ stays empty: size() is 0 and only the first log line is returned.
  if (!player_header) return;
  const auto player_block = save.block_at(player_header->start());
  if (!player_block) return;

  OrderedIdSet listed = listed_trailer_ids(*player_block);
  for (const auto& hooked : player.trailer_ids) {
    // A hooked trailer that is already listed is skipped without a log. A new one is appended
    // after the listed ids and logged.
    if (!listed.add(hooked)) continue;
    response_.logs.push_back(
        join_text("[INFO] Job trailer detected (", hooked, "). Adding to list."));
  }
  ids_ = listed.take();
  found_.resize(ids_.size());
}

void TrailerScan::read(const UnitLookup& save, std::size_t item) {
  const std::string& id = ids_[item];
  const auto block = find_unit_block(save, UnitKind::trailer, id);
  // A missing unit leaves its slot empty, so the trailer and its log are both left out of the
  // response.
  if (!block) return;
  FleetTrailer trailer;
  trailer.license_plate = read_license_plate(*block);
  auto [brand, model] = trailer_brand_model(save, *block);
  trailer.brand = std::move(brand);
  trailer.model = std::move(model);
  read_trailer_definition(save, *block, trailer);
  trailer.is_assigned = hooked_ids_.contains(id);
  std::string log = join_text("  -> Trailer: ", trailer.brand, " ", trailer.model, " [",
                              trailer.license_plate, "] (", trailer.axles, " axles, ",
                              trailer.body_type, ")", trailer.is_assigned ? " (Enganchado)" : "");
  // The id is moved out only after its last use. This leaves ids_[item] empty, which is one reason
  // each item may be read only once.
  trailer.id = std::move(ids_[item]);
  found_.put(item, std::move(trailer), std::move(log));
}

FleetResponse TrailerScan::finish() && {
  found_.take(response_.trailers, response_.logs);
  // Within the assigned and the unassigned groups, list order is kept.
  sort_assigned_first(response_.trailers);
  return std::move(response_);
}

FleetResponse detect_trailers(const UnitLookup& save, const PlayerVehicles& player) {
  TrailerScan scan(save, player);
  return read_every_vehicle(save, scan);
}

BrandModel trailer_brand_model(const UnitLookup& save, std::string_view block) {
  return vehicle_brand_model(save, block, "/def/vehicle/trailer_owned/", ModelParts::second_only,
                             {"UNKNOWN", "TRAILER"});
}

}  // namespace qh
