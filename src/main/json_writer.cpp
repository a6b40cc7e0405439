/*
 * Turns the command result structures into compact JSON text appended to a caller's string. Each
 * struct overload opens an ObjectWriter temporary and chains one member call per field, in
 * declaration order. The writer's destructor closes the object when that statement ends. Field
 * values go back through the write_json overload set, so vectors and nested records recurse
 * through the same code, while booleans and unsigned counts have their own appenders.
 */
#include "main/json_writer.hpp"

#include "utils/json_text.hpp"

namespace qh {

namespace {

// Writes `"key":value` with a leading comma for every member but the first.
class ObjectWriter {
 public:
  // The opening brace is written here and the closing one in the destructor. Each struct overload
  // therefore builds its object in one expression on a temporary that is destroyed at the end of
  // that statement.
  explicit ObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  // A copy would write a second closing brace for the same object.
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;
  ~ObjectWriter() { out_.push_back('}'); }

  template <class T>
  ObjectWriter& member(std::string_view key, const T& value) {
    // first_ keeps the comma out before the first key, so two members give {"a":1,"b":2}.
    if (!first_) out_.push_back(',');
    first_ = false;
    append_json_key(out_, key);
    write_value(value);
    return *this;
  }

 private:
  void write_value(bool value) { append_json_bool(out_, value); }
  void write_value(std::uint32_t value) { append_json_unsigned(out_, value); }
  void write_value(std::uint64_t value) { append_json_unsigned(out_, value); }
  // Every other field type, such as strings, vectors and the nested records, is written by the
  // write_json overload set; the member call does not compile unless that set has a match for the
  // type.
  template <class T>
  void write_value(const T& value) {
    write_json(out_, value);
  }

  std::string& out_;
  bool first_ = true;
};

}  // namespace

void write_json(std::string& out, const std::string& text) { append_json_string(out, text); }

void write_json(std::string& out, const AppSettings& settings) {
  serialize_app_settings(settings, out);
}

// Gives an object with the keys id, name and time, in that order, with no blanks between tokens.
void write_json(std::string& out, const ListEntry& entry) {
  ObjectWriter(out).member("id", entry.id).member("name", entry.name).member("time", entry.time);
}

void write_json(std::string& out, const FleetTruck& truck) {
  ObjectWriter(out)
      .member("id", truck.id)
      .member("brand", truck.brand)
      .member("model", truck.model)
      .member("license_plate", truck.license_plate)
      .member("is_assigned", truck.is_assigned);
}

void write_json(std::string& out, const TruckListResponse& response) {
  ObjectWriter(out).member("trucks", response.trucks).member("logs", response.logs);
}

void write_json(std::string& out, const FleetTrailer& trailer) {
  ObjectWriter(out)
      .member("id", trailer.id)
      .member("brand", trailer.brand)
      .member("model", trailer.model)
      .member("license_plate", trailer.license_plate)
      .member("is_assigned", trailer.is_assigned)
      .member("axles", trailer.axles)
      .member("body_type", trailer.body_type);
}

void write_json(std::string& out, const FleetResponse& response) {
  ObjectWriter(out)
      .member("trucks", response.trucks)
      .member("trailers", response.trailers)
      .member("logs", response.logs);
}

void write_json(std::string& out, const Accessory& accessory) {
  ObjectWriter(out)
      .member("unit_type", accessory.unit_type)
      .member("category", accessory.category)
      .member("data_path", accessory.data_path)
      .member("raw_attributes", accessory.raw_attributes);
}

void write_json(std::string& out, const SlaveTrailer& slave) {
  ObjectWriter(out)
      .member("accessories", slave.accessories)
      .member("trailer_definition_block", slave.trailer_definition_block);
}

void write_json(std::string& out, const VehiclePreview& preview) {
  ObjectWriter(out)
      .member("brand", preview.brand)
      .member("model", preview.model)
      .member("accessories", preview.accessories)
      .member("logs", preview.logs)
      .member("trailer_definition_block", preview.trailer_definition_block)
      .member("slave_trailers", preview.slave_trailers);
}

void write_json(std::string& out, const PackResult& result) {
  ObjectWriter(out)
      .member("success", result.success)
      .member("message", result.message)
      .member("logs", result.logs)
      .member("accessories_count", result.accessories_count)
      .member("output_path", result.output_path);
}

}  // namespace qh
