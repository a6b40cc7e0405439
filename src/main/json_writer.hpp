/*
 * Declares the JSON writers for each command result type and two generic helpers built on them: a
 * vector writer for any element type that has a write_json overload, and to_json, which returns
 * the text for one value.
 */
#pragma once

#include <string>
#include <vector>

#include "commands/settings/app_settings.hpp"
#include "detector/fleet_records.hpp"
#include "dna/vehicle_preview.hpp"
#include "editor/list_entry.hpp"
#include "mod_generator/pack_result.hpp"

namespace qh {

// Compact JSON of the command results: keys in field order, every key present.
void write_json(std::string& out, const std::string& text);
void write_json(std::string& out, const AppSettings& settings);
void write_json(std::string& out, const ListEntry& entry);
void write_json(std::string& out, const FleetTruck& truck);
void write_json(std::string& out, const TruckListResponse& response);
void write_json(std::string& out, const FleetTrailer& trailer);
void write_json(std::string& out, const FleetResponse& response);
void write_json(std::string& out, const Accessory& accessory);
void write_json(std::string& out, const SlaveTrailer& slave);
void write_json(std::string& out, const VehiclePreview& preview);
void write_json(std::string& out, const PackResult& result);

// Writes [] for an empty vector and puts a comma only between elements, so three items give
// [a,b,c]. Each element goes through overload resolution again, so vectors of records and vectors
// of strings both work.
template <class T>
void write_json(std::string& out, const std::vector<T>& items) {
  out.push_back('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out.push_back(',');
    write_json(out, items[i]);
  }
  out.push_back(']');
}

// One reply text, built in a buffer first sized 128 bytes.
template <class T>
[[nodiscard]] std::string to_json(const T& value) {
  std::string out;
  out.reserve(128);
  write_json(out, value);
  return out;
}

}  // namespace qh
