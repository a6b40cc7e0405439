/*
 * Builds a synthetic save text from a seed. A Writer holds a seeded 64-bit Mersenne Twister, an id
 * counter and the output buffer, and every unit writer draws its values from it in a fixed order,
 * so the same shape always gives the same text. generate_save writes the fleet first
 * (player_vehicles, trucks with accessories, trailers with definitions and road trains), moves it
 * aside, then writes the header, economy and player units, the filler and the other vehicles into
 * the emptied buffer, and appends the fleet last.
 */
#include "save_generator.hpp"

#include <array>
#include <cstdio>
#include <random>
#include <string_view>

namespace qh {

namespace {

constexpr std::array<std::string_view, 7> truck_brands = {
    "scania.r", "scania.s_2016", "volvo.fh16_2012",    "daf.xf_euro6",
    "man.tgx",  "renault.t",     "mercedes.actros2014"};
constexpr std::array<std::string_view, 5> trailer_brands = {
    "scs.box", "krone.coolliner", "schmitz.universal", "feldbinder.eut", "scs.flatbed"};
constexpr std::array<std::string_view, 5> body_types = {"curtainside", "refrigerated", "dryvan",
                                                        "insulated", "flatbed"};
constexpr std::array<std::string_view, 6> accessory_types = {
    "vehicle_accessory",       "vehicle_addon_accessory", "vehicle_paint_job_accessory",
    "vehicle_wheel_accessory", "vehicle_sound_accessory", "vehicle_drv_plate_accessory"};
constexpr std::array<std::string_view, 6> cities = {"berlin", "praha",  "wien",
                                                    "lyon",   "madrid", "oslo"};

class Writer {
 public:
  explicit Writer(std::uint64_t seed) : random_(seed) {}

  std::string& out() { return out_; }

  // A fresh "_nameless" id, unique within the save.
  std::string new_id() {
    // 48 bytes is more than the longest id needs: 10 characters of prefix, at most 8 hex digits of
    // the counter and two dot-led four-digit fields.
    char id[48];
    // Uniqueness comes from the counter, which starts at 0x101 and grows by one per id, so the
    // first id begins "_nameless.101."; the two random fields only vary the text.
    std::snprintf(
        id, sizeof id, "_nameless.%x.%04x.%04x", static_cast<unsigned>(++counter_ + 0x100),
        static_cast<unsigned>(number(0, 0xffff)), static_cast<unsigned>(number(0, 0xffff)));
    return id;
  }
  // Both bounds are inclusive, as std::uniform_int_distribution takes them: number(0, 3) gives one
  // of four values.
  std::uint64_t number(std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(random_);
  }
  template <class Array>
  std::string_view pick(const Array& from) {
    // Each element has an equal chance; `from` must not be empty, since size() - 1 would then
    // wrap.
    return from[number(0, from.size() - 1)];
  }

  void line(std::string_view key, std::string_view value) {
    out_.append(" ").append(key).append(": ").append(value).append("\n");
  }
  void line(std::string_view key, std::uint64_t value) { line(key, std::to_string(value)); }
  // A list is its count under the bare key, then one line per element under key[i]: three
  // accessories give accessories: 3, then accessories[0] to accessories[2].
  void list(std::string_view key, const std::vector<std::string>& values) {
    line(key, values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      line(std::string(key) + "[" + std::to_string(i) + "]", values[i]);
    }
  }
  // A unit header ends in " {", the fixed string grep_pass counts as a header line.
  void open(std::string_view type, std::string_view id) {
    out_.append(type).append(" : ").append(id).append(" {\n");
  }
  // Each unit ends with a closing brace and a blank line.
  void close() { out_.append("}\n\n"); }

 private:
  std::mt19937_64 random_;
  std::uint64_t counter_ = 0;
  std::string out_;
};

void write_accessory(Writer& w, std::string_view id, std::string_view type,
                     const std::string& data_path) {
  w.open(type, id);
  w.line("data_path", "\"" + data_path + "\"");
  // Only paint jobs and wheels get extra fields; every accessory ends with a refund line.
  if (type == "vehicle_paint_job_accessory") {
    w.line("mask_r_color", "(1, 0, 0)");
    w.line("base_color", "(0.48, 0.12, 0.05)");
    w.line("flake_color", "(1, 1, 1)");
    w.line("paint_job_mask", "_nameless." + std::to_string(w.number(1000, 9999)));
  } else if (type == "vehicle_wheel_accessory") {
    w.line("offset", w.number(0, 3));
  }
  w.line("refund", w.number(100, 9000));
  w.close();
}

std::string truck_part_path(Writer& w, std::string_view brand, std::size_t index) {
  static constexpr std::array<std::string_view, 8> parts = {
      "chassis/4x2.sii",           "cabin/high.sii",          "engine/dc13.sii",
      "transmission/gr905.sii",    "accessory/grill/lux.sii", "accessory/f_mirror/chrome.sii",
      "accessory/beacon/left.sii", "interior/lux.sii"};
  // The first part is always the brand's chassis, which write_truck gives the type
  // vehicle_accessory; each later part is an addon path one time in four, otherwise a path under
  // the brand.
  if (index == 0) return "/def/vehicle/truck/" + std::string(brand) + "/" + std::string(parts[0]);
  if (w.number(0, 3) == 0) return "/def/vehicle/addon/" + std::string(w.pick(parts));
  return "/def/vehicle/truck/" + std::string(brand) + "/" + std::string(w.pick(parts));
}

std::string plate(Writer& w) {
  // Two capital letters, a space, a three-digit number and a city, all in quotes, such as "<offset
  // hshift=-5 vshift=-2>KQ 417|praha".
  return "\"<offset hshift=-5 vshift=-2>" +
         std::string(1, static_cast<char>('A' + w.number(0, 25))) +
         std::string(1, static_cast<char>('A' + w.number(0, 25))) + " " +
         std::to_string(w.number(100, 999)) + "|" + std::string(w.pick(cities)) + "\"";
}

// One vehicle unit followed by its 40 to 60 accessory units.
void write_truck(Writer& w, const std::string& id) {
  const std::string_view brand = w.pick(truck_brands);
  // The accessory ids are drawn before the vehicle unit is opened because its list names them;
  // their units follow the vehicle.
  std::vector<std::string> accessories(w.number(40, 60));
  for (auto& accessory : accessories) accessory = w.new_id();
  w.open("vehicle", id);
  w.line("engine_wear", w.number(0, 100));
  w.line("license_plate", plate(w));
  w.list("accessories", accessories);
  w.line("odometer", w.number(0, 900000));
  w.line("fuel_relative", "0.5");
  w.close();
  // Accessory i gets part path index i, so the first accessory always carries the chassis path.
  for (std::size_t i = 0; i < accessories.size(); ++i) {
    const std::string_view type = i == 0 ? "vehicle_accessory" : w.pick(accessory_types);
    write_accessory(w, accessories[i], type, truck_part_path(w, brand, i));
  }
}

// A vehicle that no player list names, with `count` accessory units.
void write_other_vehicle(Writer& w, std::size_t count) {
  const std::string_view brand = w.pick(truck_brands);
  std::vector<std::string> accessories(count);
  for (auto& accessory : accessories) accessory = w.new_id();
  // The vehicle's id is drawn here and recorded nowhere else, so neither player list can name it.
  w.open("vehicle", w.new_id());
  w.line("license_plate", plate(w));
  w.list("accessories", accessories);
  w.line("odometer", w.number(0, 900000));
  w.close();
  for (std::size_t i = 0; i < accessories.size(); ++i) {
    const std::string_view type = i == 0 ? "vehicle_accessory" : w.pick(accessory_types);
    write_accessory(w, accessories[i], type, truck_part_path(w, brand, i));
  }
}

// A trailer with its definition and accessories; `slave` names the next road-train trailer.
void write_trailer(Writer& w, const std::string& id, const std::string& slave) {
  const std::string_view brand = w.pick(trailer_brands);
  const std::string definition = w.new_id();
  std::vector<std::string> accessories(w.number(6, 14));
  for (auto& accessory : accessories) accessory = w.new_id();
  w.open("trailer", id);
  w.line("trailer_definition", definition);
  w.line("oversize", "false");
  w.list("accessories", accessories);
  w.line("slave_trailer", slave);
  w.line("license_plate", plate(w));
  w.close();
  // The definition unit follows the trailer that names it.
  w.open("trailer_def", definition);
  w.line("body_type", w.pick(body_types));
  w.line("axles", w.number(2, 4));
  w.line("chassis_mass", w.number(4000, 9000));
  w.close();
  for (std::size_t i = 0; i < accessories.size(); ++i) {
    const std::string path =
        i == 0 ? "/def/vehicle/trailer_owned/" + std::string(brand) + "/chassis.sii"
               : "/def/vehicle/trailer_owned/" + std::string(brand) + "/part_" +
                     std::to_string(w.number(1, 40)) + ".sii";
    write_accessory(w, accessories[i], i == 0 ? "vehicle_accessory" : "vehicle_addon_accessory",
                    path);
  }
}

void write_filler(Writer& w, std::size_t bytes) {
  // Companies are written whole until at least `bytes` have been added, so the filler can overrun
  // by one company with its 3 to 8 job offers; zero bytes writes none.
  const std::size_t end = w.out().size() + bytes;
  while (w.out().size() < end) {
    std::vector<std::string> offers(w.number(3, 8));
    for (auto& offer : offers) offer = w.new_id();
    const std::string company = "company.volatile." + std::string(w.pick(cities)) + "." +
                                std::to_string(w.number(0, 1u << 30));
    w.open("company", company);
    w.line("permanent_data", "company.permanent.x");
    w.line("delivered_trailer", "null");
    w.list("job_offer", offers);
    w.line("discovered", "true");
    w.close();
    for (const auto& offer : offers) {
      w.open("job_offer_data", offer);
      w.line("target", '"' + std::string(w.pick(cities)) + '"');
      w.line("expiration_time", w.number(10000, 99999));
      w.line("urgency", w.number(0, 2));
      w.line("shortest_distance_km", w.number(50, 3000));
      w.line("trailer_place", "0");
      w.line("cargo", "cargo.apples");
      w.line("units_count", w.number(1, 30));
      w.close();
    }
  }
}

}  // namespace

SyntheticSave generate_save(const SyntheticSaveShape& shape) {
  Writer w(shape.seed);
  SyntheticSave save;
  // The fleet ids are drawn before anything else, so they are the lowest counter values and their
  // text does not depend on the filler or other vehicles.
  for (std::size_t i = 0; i < shape.trucks; ++i) save.truck_ids.push_back(w.new_id());
  for (std::size_t i = 0; i < shape.trailers; ++i) save.trailer_ids.push_back(w.new_id());
  std::vector<std::string> listed_trucks = save.truck_ids;
  std::vector<std::string> listed_trailers = save.trailer_ids;
  // Each unit-less id goes into both lists, so both grow by the same count.
  for (std::size_t i = 0; i < shape.unit_less_listed_ids; ++i) {
    listed_trucks.push_back(w.new_id());
    listed_trailers.push_back(w.new_id());
  }

  // The fleet first, into a buffer of its own: the filler then fills the gap before it.
  std::string& out = w.out();
  // player_vehicles names the first truck and, when there is one, the first trailer; with no
  // trucks the unit is left out.
  if (!save.truck_ids.empty()) {
    w.open("player_vehicles", w.new_id());
    w.line("vehicle", save.truck_ids[0]);
    if (!save.trailer_ids.empty()) w.line("trailer", save.trailer_ids[0]);
    w.line("stored_trailer_attached", "true");
    w.close();
  }
  for (const auto& id : save.truck_ids) write_truck(w, id);
  for (std::size_t i = 0; i < save.trailer_ids.size(); ++i) {
    // Every tenth trailer leads a road train of two further trailers.
    if (i % 10 == 0) {
      const std::string second = w.new_id();
      const std::string third = w.new_id();
      write_trailer(w, save.trailer_ids[i], second);
      write_trailer(w, second, third);
      write_trailer(w, third, "null");
    } else {
      write_trailer(w, save.trailer_ids[i], "null");
    }
  }
  // This brace closes the outer block that the header written below opens, since the fleet ends
  // the text.
  out.append("}\n");
  // A moved-from string is valid but unspecified, hence the clear() before the same buffer takes
  // the front of the save.
  std::string fleet = std::move(out);

  out.clear();
  // The reserve estimates the final size (filler, fleet, 4096 bytes for the header units, about 80
  // bytes per truck and trailer, 160 per other-vehicle unit and accessory) to avoid regrowth; it
  // does not bound the output.
  out.reserve(shape.filler_bytes + fleet.size() + 4096 + 80 * (shape.trucks + shape.trailers) +
              (shape.accessories_per_other_vehicle + 1) * 160 * shape.other_vehicles);
  out.append("SiiNunit\n{\n");
  w.open("economy", "_nameless.1");
  w.line("bank", "_nameless.2");
  w.line("player", "_nameless.3");
  w.line("game_time", w.number(10000, 900000));
  w.line("experience_points", w.number(0, 900000));
  w.close();
  w.open("player", "_nameless.3");
  w.line("hq_city", "berlin");
  // Each list holds the fleet ids first, then the unit-less ones.
  w.list("trailers", listed_trailers);
  w.line("assigned_truck", save.truck_ids.empty() ? "null" : save.truck_ids[0]);
  w.list("trucks", listed_trucks);
  w.line("money_account", w.number(0, 1000000));
  w.close();
  // The filler's byte count is measured from here, after the player unit, so the header units are
  // not part of it.
  write_filler(w, shape.filler_bytes);
  for (std::size_t i = 0; i < shape.other_vehicles; ++i) {
    write_other_vehicle(w, shape.accessories_per_other_vehicle);
  }
  // The fleet goes last, after the filler and the other vehicles.
  out.append(fleet);
  save.text = std::move(out);
  return save;
}

}  // namespace qh
