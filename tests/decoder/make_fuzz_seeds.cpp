// Writes the fuzzer's seed inputs into a folder: the real saves and files from the test
// encoder that reach every value type and stored form.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sii_encoder.hpp"

namespace {

using sii_test::BinaryWriter;
using sii_test::Bytes;

// Binary mode, so the bytes reach the file with no newline translation.
void write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// One unit of class "all_types", with one field per type id. The writes that follow must match the
// fields in order, each value in its type's stored form, with every array led by a u32 count; for
// example, "sa" is u32(2), "a", "". The ordinal field is written as u32(2), which names "two".
Bytes every_value_type(std::uint32_t version) {
  BinaryWriter writer(version);
  writer
      .define(
          1, "all_types",
          {{0x01, "s"},    {0x02, "sa"},   {0x03, "t"},    {0x04, "ta"},
           {0x05, "f"},    {0x06, "fa"},   {0x07, "f2"},   {0x08, "f2a"},
           {0x09, "f3"},   {0x0A, "f3a"},  {0x11, "i3"},   {0x12, "i3a"},
           {0x17, "q"},    {0x18, "qa"},   {0x19, "p"},    {0x1A, "pa"},
           {0x25, "s32"},  {0x26, "s32a"}, {0x27, "u32"},  {0x28, "u32a"},
           {0x29, "s16"},  {0x2A, "s16a"}, {0x2B, "u16"},  {0x2C, "u16a"},
           {0x2F, "u32b"}, {0x31, "s64"},  {0x32, "s64a"}, {0x33, "u64"},
           {0x34, "u64a"}, {0x35, "b"},    {0x36, "ba"},   {0x37, "o", {{1, "one"}, {2, "two"}}},
           {0x39, "id"},   {0x3A, "ida"},  {0x3B, "id2"},  {0x3C, "id2a"},
           {0x3D, "id3"}})
      .unit(1, "_nameless.26c.4de0.4540");
  // The two placement fields take 7 floats in version 1 and 8 in later versions.
  const int placement_floats = version == 1 ? 7 : 8;
  writer
      .string(
          "Wroc\xc5\x82"
          "aw")
      .u32(2)
      .string("a")
      .string("")
      .token("garage")
      .u32(1)
      .token("")
      .f32(0.5f)
      .u32(2)
      .floats({1.0f, -0.0f})
      .floats({1, 2})
      .u32(1)
      .floats({1, 2})
      .floats({1, 2, 3})
      .u32(1)
      .floats({1, 2, 3})
      .u32(1)
      .u32(2)
      .u32(3)
      .u32(1)
      .u32(4)
      .u32(5)
      .u32(6)
      .floats({1, 0, 0, 0})
      .u32(1)
      .floats({1, 0, 0, 0});
  for (int i = 0; i < placement_floats; ++i) writer.f32(i == 3 ? 8390656.0f : 1.0f);
  writer.u32(1);
  for (int i = 0; i < placement_floats; ++i) writer.f32(i == 3 ? 8390656.0f : 0.0f);
  // The s32 through u32b fields follow, including the extremes 0xFFFF and all-ones values, then
  // the 64-bit fields and the booleans. Last come the ordinal, a dotted id, a "null" id, nameless
  // ids and a multi-part nameless id.
  writer.u32(7)
      .u32(1)
      .u32(8)
      .u32(0xFFFFFFFF)
      .u32(1)
      .u32(9)
      .u16(0xFFFF)
      .u32(1)
      .u16(1)
      .u16(2)
      .u32(1)
      .u16(0xFFFF)
      .u32(12)
      .u64(1)
      .u32(1)
      .u64(2)
      .u64(3)
      .u32(1)
      .u64(~0ull)
      .u8(1)
      .u32(2)
      .u8(0)
      .u8(1)
      .u32(2)
      .id("garage.szczecin")
      .u32(2)
      .id("null")
      .id("_nameless.1")
      .id("a.b.c")
      .u32(1)
      .id("x")
      .id("_nameless.807.0605.0403.0201");
  // A second class defined after the first unit's data shows that definitions may come between
  // units.
  writer.define(2, "later", {{0x01, "name"}}).unit(2, "later.one").string("x").end();
  return writer.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count prints the usage line and exits with 2.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <fixtures folder> <seed folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path fixtures = argv[1];
  const std::filesystem::path seeds = argv[2];
  std::filesystem::create_directories(seeds);
  // Each real save is copied when present and skipped when absent, so seeds can be made without
  // the fixtures.
  for (const char* game : {"ets2-2018-v2", "ats-2018-v2"}) {
    for (const char* file : {"game.sii", "info.sii"}) {
      const auto source = fixtures / game / file;
      if (std::filesystem::exists(source)) {
        std::filesystem::copy_file(source, seeds / (std::string(game) + "-" + file),
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
  }
  const std::string text = "SiiNunit\n{\nsave_container : _nameless.1 {\n name: x\n}\n\n}\n";
  // The binary sample in versions 1 to 3, each stored plain and encrypted, beside text and 3nK,
  // both plain and encrypted.
  for (const std::uint32_t version : {1u, 2u, 3u}) {
    const Bytes binary = every_value_type(version);
    write(seeds, "binary-v" + std::to_string(version), binary);
    write(seeds, "encrypted-binary-v" + std::to_string(version), sii_test::encrypt(binary));
  }
  write(seeds, "encrypted-text", sii_test::encrypt(sii_test::to_bytes(text)));
  write(seeds, "three-nk", sii_test::encode_three_nk(text, 0x48));
  write(seeds, "encrypted-three-nk", sii_test::encrypt(sii_test::encode_three_nk(text, 3)));
  return 0;
}
