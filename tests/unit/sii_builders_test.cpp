/*
 * Checks the text generators for truck, trailer and trailer-definition units against exact
 * expected output, plus the hash behind generated unit names. Each test feeds `Accessory` or
 * `VehiclePreview` values and compares the whole generated text, so the tests pin down unit
 * naming, numbering, field order and line filtering together.
 */
#include <gtest/gtest.h>

#include "mod_generator/sii_builders.hpp"
#include "mod_generator/siphash.hpp"

namespace qh {

namespace {

const std::string mirror_block =
    "    fuel_relative: 1.0\n"
    "    user_mirror_rot: 7\n"
    "    user_mirror_rot[0]: (1; 0, 0, 0)\n"
    "    user_mirror_rot[1]: (1; 0, 0, 0)\n"
    "    user_mirror_rot[2]: (1; 0, 0, 0)\n"
    "    user_mirror_rot[3]: (1; 0, 0, 0)\n"
    "    user_mirror_rot[4]: (1; 0, 0, 0)\n"
    "    user_mirror_rot[5]: (1; 0, 0, 0)\n"
    "    user_mirror_rot[6]: (1; 0, 0, 0)\n";

// Builds an accessory with an empty category; `lines` are written after `data_path` in the
// accessory's unit, each indented by four spaces, as the expected texts show.
Accessory accessory(std::string type, std::string path, std::vector<std::string> lines = {}) {
  return Accessory{.unit_type = std::move(type),
                   .category = {},
                   .data_path = std::move(path),
                   .raw_attributes = std::move(lines)};
}

TEST(SipHash, MatchesTheReferenceVectorAndTheUnitNameHash) {
  // The reference SipHash-2-4 vector: key 00..0f, message 00..0e.
  std::vector<std::uint8_t> message;
  // The key bytes 00..0f are read little-endian as two 64-bit words, so bytes 00..07 give
  // 0x0706050403020100; the trailing 2 and 4 are the compression and finalization rounds.
  for (std::uint8_t i = 0; i < 15; ++i) message.push_back(i);
  EXPECT_EQ(siphash(message, 0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL, 2, 4),
            0xa129ca6149be45e5ULL);
  EXPECT_EQ(text_hash("abc") & 0xFF'FFFF'FFFFULL, 0xf4895a251dULL);
}

TEST(SiiBuilders, TruckWithoutAccessories) {
  EXPECT_EQ(mirror_block.size(), 305u);
  // With no accessories the vehicle unit holds only the fixed block and no `accessories[]` lines.
  EXPECT_EQ(build_truck_sii({}), "SiiNunit\n{\nvehicle: .zel.v01 {\n" + mirror_block + "}\n\n}\n");
}

TEST(SiiBuilders, TruckWithAccessories) {
  const std::vector<Accessory> accessories = {
      accessory("accessory_chassis_data", "/def/vehicle/truck/scania.r/chassis/4x2.sii"),
      accessory("accessory_paint_job_data", "/def/vehicle/truck/scania.r/paint_job/default.sii",
                {"base_color: (0.5, 0.5, 0.5)", "flip_color: (0, 0, 0)"}),
  };
  // Accessories are numbered from p00 in list order, and the vehicle references them in that
  // order; each unit then writes its quoted `data_path` before its raw lines.
  EXPECT_EQ(build_truck_sii(accessories),
            "SiiNunit\n{\nvehicle: .zel.v01 {\n" + mirror_block +
                "    accessories[]: .zel.p00\n"
                "    accessories[]: .zel.p01\n"
                "}\n\n"
                "accessory_chassis_data : .zel.p00 {\n"
                "    data_path: \"/def/vehicle/truck/scania.r/chassis/4x2.sii\"\n"
                "}\n\n"
                "accessory_paint_job_data : .zel.p01 {\n"
                "    data_path: \"/def/vehicle/truck/scania.r/paint_job/default.sii\"\n"
                "    base_color: (0.5, 0.5, 0.5)\n"
                "    flip_color: (0, 0, 0)\n"
                "}\n\n"
                "}\n");
}

TEST(SiiBuilders, AccessoryNumbersAreNotCutAboveTwoDigits) {
  // 101 copies give indexes 0 to 100, so the zero padding to two digits can be checked on both
  // sides of 10 and at 100.
  const std::vector<Accessory> accessories(101, accessory("accessory_addon_data", "/a.sii"));
  std::string text;
  // The prefix goes between ".zel." and the number, giving s3p00; `build_truck_sii` uses the
  // prefix "p".
  write_accessory_units(text, accessories, "s3p");
  EXPECT_TRUE(text.starts_with("accessory_addon_data : .zel.s3p00 {\n"));
  EXPECT_NE(text.find("accessory_addon_data : .zel.s3p09 {\n"), std::string::npos);
  EXPECT_NE(text.find("accessory_addon_data : .zel.s3p10 {\n"), std::string::npos);
  EXPECT_TRUE(
      text.ends_with("accessory_addon_data : .zel.s3p100 {\n    data_path: \"/a.sii\"\n}\n\n"));
  EXPECT_NE(build_truck_sii(accessories).find("    accessories[]: .zel.p100\n}\n"),
            std::string::npos);
}

TEST(SiiBuilders, TrailerWithoutRoadTrain) {
  VehiclePreview preview;
  preview.accessories = {
      accessory("accessory_trailer_data", "/def/vehicle/trailer/x.sii", {"a: 1"})};
  // Without slave trailers the trailer unit has no `slave_trailer` line, and its definition is the
  // unit name passed in.
  EXPECT_EQ(build_trailer_sii(preview, "trailer_def.zel.h0123456789"),
            "SiiNunit\n{\n"
            "trailer: .zel.v01 {\n"
            "    trailer_definition: trailer_def.zel.h0123456789\n"
            "    accessories[]: .zel.p00\n"
            "}\n\n"
            "accessory_trailer_data : .zel.p00 {\n"
            "    data_path: \"/def/vehicle/trailer/x.sii\"\n"
            "    a: 1\n"
            "}\n\n"
            "}\n");
}

// Slave trailer i, counted from zero, becomes unit v0(i+2) and numbers its accessories with prefix
// s{i}p; each trailer points to the next through `slave_trailer`, and the last has none.
TEST(SiiBuilders, TrailerRoadTrainChainsEachTrailerToTheNext) {
  VehiclePreview preview;
  preview.accessories = {accessory("acc_first", "/f.sii")};
  preview.slave_trailers = {
      SlaveTrailer{.accessories = {}, .trailer_definition_block = "trailer_def : x {\n}"},
      SlaveTrailer{
          .accessories = {accessory("acc_a", "/a.sii"), accessory("acc_b", "/b.sii", {"k: v"})},
          .trailer_definition_block = {}},
      SlaveTrailer{.accessories = {accessory("acc_c", "/c.sii")}, .trailer_definition_block = {}},
  };
  // Every slave writes `trailer_definition: null`, even the first one, whose definition block is
  // not empty; each trailer unit is followed by its own accessories.
  EXPECT_EQ(build_trailer_sii(preview, "trailer_def.zel.hffffffffff"),
            "SiiNunit\n{\n"
            "trailer: .zel.v01 {\n"
            "    trailer_definition: trailer_def.zel.hffffffffff\n"
            "    accessories[]: .zel.p00\n"
            "    slave_trailer: .zel.v02\n"
            "}\n\n"
            "acc_first : .zel.p00 {\n    data_path: \"/f.sii\"\n}\n\n"
            "trailer: .zel.v02 {\n"
            "    trailer_definition: null\n"
            "    slave_trailer: .zel.v03\n"
            "}\n\n"
            "trailer: .zel.v03 {\n"
            "    trailer_definition: null\n"
            "    accessories[]: .zel.s1p00\n"
            "    accessories[]: .zel.s1p01\n"
            "    slave_trailer: .zel.v04\n"
            "}\n\n"
            "acc_a : .zel.s1p00 {\n    data_path: \"/a.sii\"\n}\n\n"
            "acc_b : .zel.s1p01 {\n    data_path: \"/b.sii\"\n    k: v\n}\n\n"
            "trailer: .zel.v04 {\n"
            "    trailer_definition: null\n"
            "    accessories[]: .zel.s2p00\n"
            "}\n\n"
            "acc_c : .zel.s2p00 {\n    data_path: \"/c.sii\"\n}\n\n"
            "}\n");
}

// The unit name comes from the hash of the second argument, and the body comes from the block
// minus its header line and its final run of closing braces; an empty block or one without a brace
// falls back to `defaults`.
TEST(SiiBuilders, TrailerDefinitionFile) {
  const std::string defaults = "    body_type: \"unknown\"\n    axles: 2";
  struct Case {
    const char* label;
    std::string block;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"empty block", "", defaults},
      {"no brace", "trailer_def : x", defaults},
      {"header and closing brace only", "trailer_def : _nameless.1 {\n}", ""},
      {"first line trimmed, others keep their indentation",
       "trailer_def : _nameless.1 {\n    body_type: \"dryvan\"\n    axles: 3\n\tchassis_mass: 1\n}",
       "body_type: \"dryvan\"\n    axles: 3\n\tchassis_mass: 1"},
      {"own source_name and trailer lines dropped",
       "trailer_def : _nameless.1 {\n axles: 2\n trailer: _nameless.1234\n   source_name: \"x\"\n"
       " trailer_type: x\n Source_name: y\n}\n",
       "axles: 2\n trailer_type: x\n Source_name: y"},
      {"CRLF lines", "trailer_def : t {\r\n a: 1\r\n b: 2\r\n}\r\n", "a: 1\n b: 2"},
      {"only the final run of braces goes", "trailer_def : t {\n a: 1\n}\n}", "a: 1\n}"},
      {"braces before the last line stay", "trailer_def : t {\n a: {1}}}\n}}  \n", "a: {1}}}"},
      {"empty lines inside are kept", "x {\n a: 1\n\n b: 2\n}", "a: 1\n\n b: 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto file = build_trailer_def_sii(c.block, "abc");
    EXPECT_EQ(file.unit_name, "trailer_def.zel.hf4895a251d");
    // The body always ends with a `source_name` line built from the second argument.
    EXPECT_EQ(file.text, "SiiNunit\n{\ntrailer_def : trailer_def.zel.hf4895a251d {\n" + c.body +
                             "\n    source_name: \"trailer_def.quillharbor.abc\"\n}\n}\n");
  }
  const auto other = build_trailer_def_sii("", "my_trailer_1765000000");
  EXPECT_TRUE(other.unit_name.starts_with("trailer_def.zel.h"));
  // "trailer_def.zel.h" is 17 characters and the hash adds ten hex digits, so every name is 27
  // long.
  EXPECT_EQ(other.unit_name.size(), 27u);
  EXPECT_NE(other.unit_name, "trailer_def.zel.hf4895a251d");
}

// A line is dropped only when, after leading white space (non-ASCII too), it begins with exactly
// "trailer:" or "source_name:"; the case must match and the colon must be there, so "trailer_type"
// and "Trailer:" stay.
TEST(SiiBuilders, TrailerDefinitionLineFilter) {
  struct Case {
    std::string line;
    bool kept;
  };
  const std::vector<Case> cases = {
      {" trailer: _nameless.1234", false},
      {"   source_name: \"x\"", false},
      {"source_name:", false},
      {"\t\v\f\r trailer: x", false},
      {"\u00a0\u3000trailer: x", false},  // non-ASCII white space is skipped as well
      {" trailer_type: x", true},
      {"Source_name: x", true},
      {"  Trailer: x", true},
      {"axles: 2", true},
      {"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keep_trailer_def_line(c.line), c.kept) << '"' << c.line << '"';
  }
}

}  // namespace

}  // namespace qh
