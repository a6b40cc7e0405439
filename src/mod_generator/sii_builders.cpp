/*
 * Writes the SII texts of generated truck and trailer mods. Each vehicle unit lists its
 * accessories as accessories[] lines, and the accessory units follow under the same names. To
 * agree, write_accessory_lines and write_accessory_units must get the same list and prefix. The
 * trailer-definition file is built first, because its unit name, a hash of the mod's identifier,
 * goes into the trailer's vehicle unit.
 */
#include "mod_generator/sii_builders.hpp"

#include <cstdio>
#include <optional>

#include "mod_generator/siphash.hpp"
#include "utils/text_join.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

// Decimal with a leading zero below 10 and no cut above 99.
std::string two_digits(std::size_t number) {
  // Pads only to two places: 3 gives "03", 12 gives "12", 123 gives "123".
  return number < 10 ? join_text('0', number) : join_text(number);
}

void write_accessory_lines(std::string& text, const std::vector<Accessory>& accessories,
                           std::string_view prefix) {
  for (std::size_t i = 0; i < accessories.size(); ++i) {
    text += join_text("    accessories[]: .zel.", prefix, two_digits(i), '\n');
  }
}

std::string_view without_closing_braces(std::string_view text) {
  while (!text.empty() && text.back() == '}') text.remove_suffix(1);
  return text;
}

// The kept lines of a captured definition block, joined by "\n"; nullopt when the block
// has no body to take (empty, or without "{").
std::optional<std::string> trailer_def_body(std::string_view block) {
  const auto brace = block.find('{');
  if (block.empty() || brace == std::string_view::npos) return std::nullopt;
  // Everything before the first '{' is dropped. For "{ a: 1\n}" the text starts as "a: 1\n}", then
  // loses its trailing '}' and white space and ends as "a: 1".
  std::string_view rest = trim_white_space(block.substr(brace + 1));
  rest = trim_white_space(without_closing_braces(rest));
  std::string body;
  bool first = true;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // A '\r' is cut only from lines that a '\n' ended, so CRLF text gives the same lines as LF
    // text.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!keep_trailer_def_line(line)) continue;
    // Lines are joined with no trailing newline. When every line is dropped the result is an empty
    // string, not nullopt, so the default lines are not used.
    if (!first) body.push_back('\n');
    body.append(line);
    first = false;
  }
  return body;
}

std::string trailer_def_unit_name(std::string_view unique_id) {
  char digits[11];
  // Keeps the low 40 bits of the hash as ten zero-padded lower-case hex digits, and the buffer
  // holds the ten plus the terminator. Low bits of 0xabc give "trailer_def.zel.h0000000abc".
  std::snprintf(digits, sizeof digits, "%010llx",
                static_cast<unsigned long long>(text_hash(unique_id) & 0xFF'FFFF'FFFFULL));
  return join_text("trailer_def.zel.h", std::string_view(digits, 10));
}

}  // namespace

void write_accessory_units(std::string& text, const std::vector<Accessory>& accessories,
                           std::string_view prefix) {
  for (std::size_t i = 0; i < accessories.size(); ++i) {
    const Accessory& accessory = accessories[i];
    text += join_text(accessory.unit_type, " : .zel.", prefix, two_digits(i), " {\n");
    text += join_text("    data_path: \"", accessory.data_path, "\"\n");
    for (const auto& line : accessory.raw_attributes) text += join_text("    ", line, '\n');
    text += "}\n\n";
  }
}

std::string build_truck_sii(const std::vector<Accessory>& accessories) {
  std::string text =
      "SiiNunit\n"
      "{\n"
      "vehicle: .zel.v01 {\n"
      "    fuel_relative: 1.0\n"
      "    user_mirror_rot: 7\n";
  // Indices 0 to 6, matching the count of 7 written on the line before.
  for (int i = 0; i < 7; ++i) text += join_text("    user_mirror_rot[", i, "]: (1; 0, 0, 0)\n");
  write_accessory_lines(text, accessories, "p");
  text += "}\n\n";
  // The vehicle unit is closed before its accessory units, which sit beside it inside SiiNunit;
  // the last "}" closes SiiNunit.
  write_accessory_units(text, accessories, "p");
  text += "}\n";
  return text;
}

std::string build_trailer_sii(const VehiclePreview& preview,
                              std::string_view trailer_def_unit_name) {
  const auto& chain = preview.slave_trailers;
  std::string text = join_text(
      "SiiNunit\n{\ntrailer: .zel.v01 {\n    trailer_definition: ", trailer_def_unit_name, '\n');
  write_accessory_lines(text, preview.accessories, "p");
  if (!chain.empty()) text += "    slave_trailer: .zel.v02\n";
  text += "}\n\n";
  write_accessory_units(text, preview.accessories, "p");
  // Slave k is unit .zel.v(k+2) with accessory prefix "s<k>p". With two slaves, v01 links to v02
  // and v02 links to v03, their accessories are .zel.s0p00 and .zel.s1p00 onward, and the last
  // slave gets no slave_trailer line.
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const std::string prefix = join_text('s', k, 'p');
    text += join_text("trailer: .zel.v", two_digits(k + 2), " {\n");
    text += "    trailer_definition: null\n";
    write_accessory_lines(text, chain[k].accessories, prefix);
    if (k + 1 < chain.size())
      text += join_text("    slave_trailer: .zel.v", two_digits(k + 3), '\n');
    text += "}\n\n";
    write_accessory_units(text, chain[k].accessories, prefix);
  }
  text += "}\n";
  return text;
}

TrailerDefinitionFile build_trailer_def_sii(std::string_view trailer_definition_block,
                                            std::string_view unique_id) {
  // The unit name is made before the text because the text contains it and build_trailer_sii needs
  // it.
  TrailerDefinitionFile file{.text = {}, .unit_name = trailer_def_unit_name(unique_id)};
  const std::string body = trailer_def_body(trailer_definition_block)
                               .value_or("    body_type: \"unknown\"\n    axles: 2");
  file.text = join_text("SiiNunit\n{\ntrailer_def : ", file.unit_name, " {\n", body,
                        "\n    source_name: \"trailer_def.quillharbor.", unique_id, "\"\n}\n}\n");
  return file;
}

bool keep_trailer_def_line(std::string_view line) {
  // Leading white space is ignored, so indented "source_name:" lines are dropped too.
  const std::string_view text = trim_leading_white_space(line);
  return !text.starts_with("source_name:") && !text.starts_with("trailer:");
}

}  // namespace qh
