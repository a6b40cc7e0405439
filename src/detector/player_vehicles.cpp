/*
 * Finds the truck the player drives and the trailers hooked to the player's vehicles by walking
 * the save text from one header to the next. The "player_vehicles" units are read first, and the
 * "economy" unit is read only when none of them names a truck. HeaderSearch finds the next header
 * either by searching the text or by jumping through offsets an index already marked, so both
 * entry points share scan_with. Each trimmed line is matched by its key prefix. For the vehicle
 * and trailer keys, a line holding "{" is skipped, so a line that opens a block is never read as a
 * value.
 */
#include "detector/player_vehicles.hpp"

#include "utils/line_scan.hpp"
#include "utils/ordered_id_set.hpp"

namespace qh {

namespace {

bool holds_brace(std::string_view line) { return line.find('{') != std::string_view::npos; }

// Finds the next line that one header prefix begins: by searching the text, or among the
// offsets of the prefix an index marked.
struct HeaderSearch {
  std::string_view prefix;
  std::optional<std::span<const std::size_t>> marked;

  std::optional<std::size_t> next(std::string_view text, std::size_t from) const {
    return marked ? find_line_starting_with(text, from, *marked)
                  : find_line_starting_with(text, from, prefix);
  }

  // The next line worth reading from `start` on, trimmed, with `start` moved past it: inside
  // a block the next line, outside one the next header (nothing else counts there). Nothing
  // once the text ends.
  std::optional<std::string_view> next_line(std::string_view text, bool in_block,
                                            std::size_t& start) const {
    // Past the end there is no line, which also ends the caller's while loop.
    if (start >= text.size()) return std::nullopt;
    if (!in_block) {
      const auto header = next(text, start);
      if (!header) return std::nullopt;
      start = *header;
    }
    const TextLine line = line_at(text, start);
    start = line.next;
    return line.trimmed;
  }
};

void scan_player_vehicles_units(std::string_view text, const HeaderSearch& headers,
                                PlayerVehicles& found, OrderedIdSet& trailers) {
  bool in_block = false;
  std::optional<std::string_view> trailer;
  bool attached = false;
  std::size_t start = 0;
  while (const auto next = headers.next_line(text, in_block, start)) {
    const std::string_view line = *next;
    if (line.starts_with("player_vehicles :")) {
      in_block = true;
      // Each unit starts afresh, so neither a trailer nor the attached flag carries over from the
      // unit before.
      trailer.reset();
      attached = false;
    } else if (line == "}") {
      in_block = false;
      // A unit's trailer counts only when its stored_trailer_attached line said true. For example,
      // "trailer: t1" with "stored_trailer_attached: false" adds nothing. The set drops a trailer
      // already added.
      if (attached && trailer) trailers.add(*trailer);
    } else if (line.starts_with("vehicle:") && !holds_brace(line)) {
      // Only the first unit that names a truck sets it; later vehicle lines are ignored.
      if (const auto value = attribute_value(line); value && !found.truck_id) {
        found.truck_id = std::string(*value);
      }
    } else if (line.starts_with("trailer:") && !holds_brace(line)) {
      if (const auto value = attribute_value(line)) trailer = value;
    } else if (line.starts_with("stored_trailer_attached:")) {
      // Any "true" anywhere on the line sets the flag.
      attached = line.find("true") != std::string_view::npos;
    }
  }
}

void scan_economy_unit(std::string_view text, const HeaderSearch& headers, PlayerVehicles& found,
                       OrderedIdSet& trailers) {
  bool in_economy = false;
  std::size_t start = 0;
  while (const auto next = headers.next_line(text, in_economy, start)) {
    const std::string_view line = *next;
    // Only an "economy :" header that holds "{" opens the unit.
    if (line.starts_with("economy :") && holds_brace(line)) {
      in_economy = true;
    } else if (!in_economy) {
      // A header without "{" opens nothing.
    } else if (line == "}") {
      // The first "}" inside the unit ends the scan, so at most one economy unit is read.
      return;
    } else if (line.starts_with("vehicle:") && !holds_brace(line)) {
      // Unlike in the player_vehicles scan, a later vehicle line here overwrites an earlier one.
      if (const auto value = attribute_value(line)) found.truck_id = std::string(*value);
    } else if (line.starts_with("assigned_trailer:") && !holds_brace(line)) {
      if (const auto value = attribute_value(line)) trailers.add(*value);
    }
  }
}

PlayerVehicles scan_with(std::string_view text, const HeaderSearch& player_vehicles,
                         const HeaderSearch& economy) {
  PlayerVehicles found;
  OrderedIdSet trailers;
  scan_player_vehicles_units(text, player_vehicles, found, trailers);
  // The economy unit's assigned trailers join the same set after the hooked ones, and duplicates
  // are dropped.
  if (!found.truck_id) scan_economy_unit(text, economy, found, trailers);
  found.trailer_ids = trailers.take();
  return found;
}

}  // namespace

PlayerVehicles scan_player_vehicles(std::string_view text) {
  return scan_with(text, {.prefix = player_vehicles_prefixes[0], .marked = std::nullopt},
                   {.prefix = player_vehicles_prefixes[1], .marked = std::nullopt});
}

PlayerVehicles scan_player_vehicles(const UnitIndex& index) {
  return scan_with(index.text(),
                   {.prefix = player_vehicles_prefixes[0], .marked = index.prefix_offsets(0)},
                   {.prefix = player_vehicles_prefixes[1], .marked = index.prefix_offsets(1)});
}

}  // namespace qh
