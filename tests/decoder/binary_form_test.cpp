// The binary form through DecodeMemory: each value type and rendering rule, then bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "allocation_count.hpp"
#include "decode_calls.hpp"

namespace sii_test {
namespace {

using ValueWriter = std::function<void(BinaryWriter&)>;

// A file with one structure "thing" holding `field`, and one unit "thing.one" whose values
// `values` writes.
Bytes single_field_file(const FieldSpec& field, const ValueWriter& values,
                        std::uint32_t version = 2) {
  BinaryWriter writer(version);
  writer.define(7, "thing", {field}).unit(7, "thing.one");
  values(writer);
  writer.end();
  return writer.bytes();
}

std::string unit_text(const std::string& lines) {
  return "SiiNunit\n{\nthing : thing.one {\n" + lines + "}\n\n}\n";
}

float float_of_bits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct ValueCase {
  const char* name;
  FieldSpec field;
  ValueWriter values;
  std::string lines;
  std::uint32_t version = 2;
};

TEST(BinaryForm, RendersEveryValueType) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const ValueCase cases[] = {
      {"bare string", {0x01, "s"}, [](auto& w) { w.string("abc_XYZ_09"); }, " s: abc_XYZ_09\n"},
      {"string with blank and bar",
       {0x01, "s"},
       [](auto& w) { w.string("CGR 445|sweden"); },
       " s: \"CGR 445|sweden\"\n"},
      {"empty string", {0x01, "s"}, [](auto& w) { w.string(""); }, " s: \"\"\n"},
      {"non-ASCII string",
       {0x01, "s"},
       [](auto& w) {
         w.string(
             "Wroc\xc5\x82"
             "aw");
       },
       " s: \"Wroc\\xc5\\x82aw\"\n"},
      {"quote, backslash, control bytes",
       {0x01, "s"},
       [](auto& w) { w.string(std::string("a\"b\\c\n\x7f\0", 8)); },
       " s: \"a\\x22b\\x5cc\\x0a\\x7f\\x00\"\n"},
      {"string array",
       {0x02, "list"},
       [](auto& w) { w.u32(2).string("one").string("t w o"); },
       " list: 2\n list[0]: one\n list[1]: \"t w o\"\n"},
      {"empty array", {0x02, "list"}, [](auto& w) { w.u32(0); }, " list: 0\n"},
      {"tokens from raw values",
       {0x04, "t"},
       [](auto& w) { w.u32(5).u64(11).u64(37).u64(467).u64(1224619291).u64(0); },
       " t: 5\n t[0]: a\n t[1]: _\n t[2]: ab\n t[3]: garage\n t[4]: \"\"\n"},
      {"twelve-character token",
       {0x03, "t"},
       [](auto& w) { w.token("zzzzzzzzzzzz"); },
       " t: zzzzzzzzzzzz\n"},
      {"integral floats",
       {0x06, "f"},
       [](auto& w) {
         w.u32(5).floats({0.0f, 1.0f, -1.0f, 10000.0f, 9999999.0f});
       },
       " f: 5\n f[0]: 0\n f[1]: 1\n f[2]: -1\n f[3]: 10000\n f[4]: 9999999\n"},
      {"floats written as bits",
       {0x06, "f"},
       [=](auto& w) {
         w.u32(7).floats({0.5f, -0.0f, 10000000.0f, 31536000.0f, inf, -1.5f});
         w.f32(float_of_bits(0x7fc00001));
         (void)nan;
       },
       " f: 7\n f[0]: &3f000000\n f[1]: &80000000\n f[2]: &4b189680\n f[3]: &4bf099c0\n"
       " f[4]: &7f800000\n f[5]: &bfc00000\n f[6]: &7fc00001\n"},
      {"float2",
       {0x07, "v"},
       [](auto& w) {
         w.floats({1.0f, 0.25f});
       },
       " v: (1, &3e800000)\n"},
      {"float3 array",
       {0x0A, "v"},
       [](auto& w) {
         w.u32(1).floats({-2.0f, 0.0f, 3.0f});
       },
       " v: 1\n v[0]: (-2, 0, 3)\n"},
      {"int3",
       {0x11, "i"},
       [](auto& w) { w.u32(std::uint32_t(-5)).u32(0).u32(2147483647); },
       " i: (-5, 0, 2147483647)\n"},
      {"quaternion, w first",
       {0x17, "q"},
       [](auto& w) {
         w.floats({1.0f, 0.0f, -1.0f, 0.5f});
       },
       " q: (1; 0, -1, &3f000000)\n"},
      {"zero placement, v2",
       {0x19, "p"},
       [](auto& w) {
         w.floats({0, 0, 0, 8390656.0f, 1, 0, 0, 0});
       },
       " p: (0, 0, 0) (1; 0, 0, 0)\n"},
      {"placement with a sector offset, v2",
       {0x19, "p"},
       // sector x = 2049 (+512), z = 2046 (-1024)
       [](auto& w) {
         w.floats({1, 2, 3, float(2049 + (2046 << 12)), 1, 0, 0, 0});
       },
       " p: (513, 2, -1021) (1; 0, 0, 0)\n"},
      {"placement, v3",
       {0x1A, "p"},
       [](auto& w) {
         w.u32(1).floats({0.5f, 0, 0, 8390656.0f, 0, 1, 0, 0});
       },
       " p: 1\n p[0]: (&3f000000, 0, 0) (0; 1, 0, 0)\n",
       3},
      {"placement, v1: seven floats, no offset",
       {0x19, "p"},
       [](auto& w) {
         w.floats({5, 6, 7, 1, 0, 0, 0});
       },
       " p: (5, 6, 7) (1; 0, 0, 0)\n",
       1},
      {"s32",
       {0x26, "n"},
       [](auto& w) { w.u32(2).u32(std::uint32_t(-7)).u32(0x7fffffff); },
       " n: 2\n n[0]: -7\n n[1]: 2147483647\n"},
      {"u32 and nil",
       {0x28, "n"},
       [](auto& w) { w.u32(2).u32(4000000000u).u32(0xFFFFFFFF); },
       " n: 2\n n[0]: 4000000000\n n[1]: nil\n"},
      {"u32, second kind", {0x2F, "n"}, [](auto& w) { w.u32(0xFFFFFFFF); }, " n: nil\n", 3},
      {"s16",
       {0x2A, "n"},
       [](auto& w) { w.u32(2).u16(0xFFFF).u16(0x7FFF); },
       " n: 2\n n[0]: -1\n n[1]: 32767\n"},
      {"u16 and nil",
       {0x2C, "n"},
       [](auto& w) { w.u32(2).u16(65534).u16(0xFFFF); },
       " n: 2\n n[0]: 65534\n n[1]: nil\n"},
      {"s64",
       {0x32, "n"},
       [](auto& w) { w.u32(1).u64(0x8000000000000000ull); },
       " n: 1\n n[0]: -9223372036854775808\n"},
      {"u64 and nil",
       {0x34, "n"},
       [](auto& w) { w.u32(2).u64(18446744073709551614ull).u64(~0ull); },
       " n: 2\n n[0]: 18446744073709551614\n n[1]: nil\n"},
      {"bools",
       {0x36, "b"},
       [](auto& w) { w.u32(3).u8(0).u8(1).u8(7); },
       " b: 3\n b[0]: false\n b[1]: true\n b[2]: true\n"},
      {"ordinal string",
       {0x37, "state", {{7, "parked"}, {2, "driving"}}},
       [](auto& w) { w.u32(2); },
       " state: driving\n"},
      {"named id",
       {0x39, "r"},
       [](auto& w) {
         w.raw(Bytes{0x02, 0x1b, 0x35, 0xfe, 0x48, 0, 0, 0, 0, 0xb9, 0x82, 0x08, 0xea, 0x8c, 0x02,
                     0, 0});
       },
       " r: garage.szczecin\n"},
      {"null id", {0x3B, "r"}, [](auto& w) { w.id("null"); }, " r: null\n"},
      {"nameless ids",
       {0x3A, "r"},
       [](auto& w) {
         w.u32(3).nameless(0x0807060504030201ull).nameless(0).nameless(0x00000000000a0001);
       },
       " r: 3\n r[0]: _nameless.807.0605.0403.0201\n r[1]: _nameless.0\n r[2]: _nameless.a.0001\n"},
      {"id array, second kind",
       {0x3C, "r"},
       [](auto& w) { w.u32(1).id("company.volatile.x"); },
       " r: 1\n r[0]: company.volatile.x\n"},
      {"id, third kind",
       {0x3D, "r"},
       [](auto& w) { w.id("_nameless.26c.4de0.4540"); },
       " r: _nameless.26c.4de0.4540\n"},
  };
  for (const ValueCase& c : cases) {
    const DecodeResult result =
        decode_with(DecodeMemory, single_field_file(c.field, c.values, c.version));
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(result.text, unit_text(c.lines)) << c.name;
  }
}

// Strings are searched 16 bytes at a time for bytes that are not bare and bytes to escape:
// one such byte at the edges of a block, in strings of lengths around a block, gives the
// spelling of the plain byte-by-byte rule.
TEST(BinaryForm, StringsSpelledAlikeAtEveryBlockEdge) {
  const auto spelling = [](const std::string& value) {
    const auto bare = [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (!value.empty() && std::all_of(value.begin(), value.end(), bare)) return value;
    std::string text = "\"";
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') {
        constexpr char hex[] = "0123456789abcdef";
        text += {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
      } else {
        text += c;
      }
    }
    return text + "\"";
  };
  // The edges of each class: bare bytes and the bytes next to them, escaped bytes and theirs.
  const std::string odd_bytes = std::string("/09:@AZ[`az{_ !~.\"\\\x1f\x7f\x80\xff") + '\0';
  for (const std::size_t length : {1, 15, 16, 17, 31, 32, 33, 47, 48, 49}) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{31},
                                 std::size_t{32}, length - 1}) {
      if (at >= length) continue;
      for (const char odd : odd_bytes) {
        std::string value(length, 'k');
        value[at] = odd;
        const DecodeResult result = decode_with(
            DecodeMemory, single_field_file({0x01, "s"}, [&](auto& w) { w.string(value); }));
        EXPECT_EQ(result.text, unit_text(" s: " + spelling(value) + "\n"))
            << "length " << length << ", byte " << static_cast<int>(odd) << " at " << at;
      }
    }
  }
}

TEST(BinaryForm, UnitsDefinitionsAndNames) {
  BinaryWriter writer(2);
  writer.define(1, "economy", {{0x39, "bank"}, {0x27, "game_time"}})
      .unit(1, "_nameless.26c.4de0.4540")
      .id("_nameless.847a.5d20")
      .u32(1234)
      .define(2, "vehicle", {{0x01, "license_plate"}})  // defined after data: accepted
      .unit(2, "_nameless.1f2.3a4b")
      .string("CGR 445|sweden")
      .unit(1, "economy.second")
      .id("null")
      .u32(0)
      .define(3, "empty_unit", {})
      .unit(3, "null")
      .end();
  const DecodeResult result = decode_with(DecodeMemory, writer.bytes());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.text,
      "SiiNunit\n{\n"
      "economy : _nameless.26c.4de0.4540 {\n bank: _nameless.847a.5d20\n game_time: 1234\n}\n\n"
      "vehicle : _nameless.1f2.3a4b {\n license_plate: \"CGR 445|sweden\"\n}\n\n"
      "economy : economy.second {\n bank: null\n game_time: 0\n}\n\n"
      "empty_unit : null {\n}\n\n"
      "}\n");

  // No units at all.
  EXPECT_EQ(decode_with(DecodeMemory, BinaryWriter(3).end().bytes()).text, "SiiNunit\n{\n}\n");
  // The same binary inside encryption.
  EXPECT_EQ(decode_with(DecryptAndDecodeMemory, encrypt(writer.bytes())).text, result.text);
}

// Small ids and large ones (up to the largest u32) name their structures alike.
TEST(BinaryForm, StructureIdsOfAnySize) {
  BinaryWriter writer(2);
  std::string expected = "SiiNunit\n{\n";
  for (const std::uint32_t id : {0xFFFFFFFFu, 4096u, 4095u, 1u}) {
    const std::string class_name = "class_" + std::to_string(id);
    writer.define(id, class_name, {{0x27, "value"}});
    expected += class_name + " : null {\n value: " + std::to_string(id % 1000) + "\n}\n\n";
  }
  for (const std::uint32_t id : {0xFFFFFFFFu, 4096u, 4095u, 1u}) {
    writer.unit(id, "null").u32(id % 1000);
  }
  const DecodeResult result = decode_with(DecodeMemory, writer.end().bytes());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.text, expected + "}\n");
}

struct BadCase {
  const char* name;
  Bytes file;
  std::int32_t status;
};

Bytes token_file(std::uint64_t raw_token) {
  return single_field_file({0x03, "t"}, [=](auto& w) { w.u64(raw_token); });
}

TEST(BinaryForm, RefusesBadInput) {
  constexpr std::int32_t truncated = 2;
  constexpr std::int32_t corrupt = 3;
  constexpr std::int32_t too_large = 4;
  std::uint64_t thirteen_digits = 1;
  for (int i = 0; i < 12; ++i) thirteen_digits *= 38;  // 38^12: digit 13 is 1, the others 0
  thirteen_digits += token_value("zzzzzzzzzzzz");

  Bytes trailing = BinaryWriter().end().bytes();
  trailing.push_back(0);
  BinaryWriter long_name;
  const std::string longest_name(256, 'n');
  long_name.define(1, "thing", {{0x36, longest_name}}).unit(1, "a").u32(60000);
  long_name.raw(Bytes(60000, 1)).end();

  const BadCase cases[] = {
      {"version 0", BinaryWriter(0).end().bytes(), corrupt},
      {"version 4", BinaryWriter(4).end().bytes(), corrupt},
      {"no end marker", BinaryWriter().define(1, "a", {}).bytes(), truncated},
      {"bytes after the end marker", trailing, corrupt},
      {"unknown block marker", BinaryWriter().u32(0).u8(2).bytes(), corrupt},
      {"unknown type id 0x0B", BinaryWriter().define(1, "a", {{0x0B, "x"}}).end().bytes(), corrupt},
      {"unknown type id 0x41", BinaryWriter().define(1, "a", {{0x41, "x"}}).end().bytes(), corrupt},
      {"data block of an undefined structure",
       BinaryWriter().define(1, "a", {}).unit(2, "x").end().bytes(), corrupt},
      {"structure defined twice",
       BinaryWriter().define(1, "a", {}).define(1, "b", {}).end().bytes(), corrupt},
      {"large structure id defined twice",
       BinaryWriter().define(70000, "a", {}).define(70000, "b", {}).end().bytes(), corrupt},
      {"data block of an undefined large id",
       BinaryWriter().define(4095, "a", {}).unit(4096, "x").end().bytes(), corrupt},
      {"digit 0 inside a token", token_file(38), corrupt},
      {"digit 0 between digits", token_file(11 + 38 * 38 * 11), corrupt},
      {"thirteen-digit token", token_file(thirteen_digits), corrupt},
      {"id with a zero part",
       single_field_file({0x39, "r"}, [](auto& w) { w.u8(2).token("a").u64(0); }), corrupt},
      {"string past the end",
       single_field_file({0x01, "s"}, [](auto& w) { w.u32(1000).raw(to_bytes("abc")); }),
       truncated},
      {"array count past the end",
       single_field_file({0x26, "n"}, [](auto& w) { w.u32(0xFFFFFFFF).u32(1); }), truncated},
      {"ordinal key missing from its table",
       single_field_file({0x37, "o", {{1, "one"}}}, [](auto& w) { w.u32(2); }), corrupt},
      {"placement sector not a number",
       single_field_file({0x19, "p"},
                         [](auto& w) {
                           w.floats({0, 0, 0, std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0});
                         }),
       corrupt},
      {"text far larger than the data", long_name.bytes(), too_large},
  };
  for (const BadCase& c : cases) {
    EXPECT_EQ(decode_with(DecodeMemory, c.file).status, c.status) << c.name;
  }
}

// A file whose class, field and ordinal value names are the given ones.
Bytes named_file(const std::string& class_name, const std::string& field_name,
                 const std::string& ordinal_name) {
  BinaryWriter writer(2);
  writer.define(7, class_name, {{0x37, field_name, {{1, ordinal_name}}}})
      .unit(7, "thing.one")
      .u32(1)
      .end();
  return writer.bytes();
}

TEST(BinaryForm, NamesOfUpTo256BytesDecode) {
  constexpr std::int32_t corrupt = 3;
  const std::string longest(256, 'n');
  const std::string too_long(257, 'n');
  const struct {
    const char* name;
    std::string class_name;
    std::string field_name;
    std::string ordinal_name;
    std::int32_t status;
  } cases[] = {
      {"every name 256 bytes", longest, longest, longest, 0},
      {"class name 257 bytes", too_long, "f", "v", corrupt},
      {"field name 257 bytes", "thing", too_long, "v", corrupt},
      {"ordinal value name 257 bytes", "thing", "f", too_long, corrupt},
  };
  for (const auto& c : cases) {
    const DecodeResult result =
        decode_with(DecodeMemory, named_file(c.class_name, c.field_name, c.ordinal_name));
    EXPECT_EQ(result.status, c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(result.text, "SiiNunit\n{\n" + c.class_name + " : thing.one {\n " + c.field_name +
                                 ": " + c.ordinal_name + "\n}\n\n}\n");
    }
  }
}

// `units` units shaped like the densest unit of the real saves (police_ctrl, about 7 bytes
// of text per byte): three arrays of eight small values under names of 13 to 15 bytes.
Bytes densest_real_units(std::uint32_t units) {
  BinaryWriter writer(2);
  writer.define(1, "police_ctrl",
                {{0x06, "offence_timer"}, {0x28, "offence_counter"}, {0x36, "offence_valid"}});
  for (std::uint32_t i = 0; i < units; ++i) {
    writer.unit(1, "_nameless.223.5ce8.4310").u32(8);
    writer.floats({0, 0.5f, -1.5f, 0, 0.25f, 0, 8.5f, 0});
    writer.u32(8).u32(19).u32(2).u32(2).u32(15).u32(0).u32(15).u32(34).u32(0);
    writer.u32(8).raw(Bytes(8, 0));
  }
  writer.end();
  return writer.bytes();
}

std::string densest_real_units_text(std::uint32_t units) {
  const char* const timers[] = {"0",         "&3f000000", "&bfc00000", "0",
                                "&3e800000", "0",         "&41080000", "0"};
  const char* const counters[] = {"19", "2", "2", "15", "0", "15", "34", "0"};
  std::string unit = "police_ctrl : _nameless.223.5ce8.4310 {\n offence_timer: 8\n";
  for (int i = 0; i < 8; ++i) {
    unit += " offence_timer[" + std::to_string(i) + "]: " + timers[i] + "\n";
  }
  unit += " offence_counter: 8\n";
  for (int i = 0; i < 8; ++i) {
    unit += " offence_counter[" + std::to_string(i) + "]: " + counters[i] + "\n";
  }
  unit += " offence_valid: 8\n";
  for (int i = 0; i < 8; ++i) unit += " offence_valid[" + std::to_string(i) + "]: false\n";
  unit += "}\n\n";
  std::string text = "SiiNunit\n{\n";
  for (std::uint32_t i = 0; i < units; ++i) text += unit;
  return text + "}\n";
}

// One short field name on every line of a long bool array: about 32 bytes of text a byte.
Bytes long_bool_array(std::uint32_t count) {
  BinaryWriter writer(2);
  writer.define(1, "thing", {{0x36, "is_trailer_owned"}}).unit(1, "null").u32(count);
  writer.raw(Bytes(count, 1)).end();
  return writer.bytes();
}

// One 256-byte ordinal value named by a four-byte key in each of `units` units.
Bytes repeated_ordinal(std::uint32_t units) {
  BinaryWriter writer(2);
  writer.define(1, "thing", {{0x37, "o", {{1, std::string(256, 'v')}}}});
  for (std::uint32_t i = 0; i < units; ++i) writer.unit(1, "null").u32(1);
  writer.end();
  return writer.bytes();
}

// A 1 MiB field name on the lines of a short bool array: a file of about a kilobyte whose
// text would be 33 MiB.
Bytes huge_field_name() {
  BinaryWriter writer(2);
  writer.define(1, "thing", {{0x36, std::string(1 << 20, 'n')}}).unit(1, "null").u32(32);
  writer.raw(Bytes(32, 1)).end();
  return encrypt(writer.bytes());
}

// The text may be a few times the binary data, as real saves need, and no more; files that
// would make far more are refused while the text is only counted.
TEST(BinaryForm, TextIsBoundedByTheDataItComesFrom) {
  constexpr std::int32_t corrupt = 3;
  constexpr std::int32_t too_large = 4;
  const std::string dense_text = densest_real_units_text(2000);
  const struct {
    const char* name;
    DecodeExport decode;
    Bytes file;
    std::int32_t status;
    std::string text = {};  // of a decoded case
  } cases[] = {
      {"the densest real units, 2000 times", DecodeMemory, densest_real_units(2000), 0, dense_text},
      {"the same inside encryption", DecryptAndDecodeMemory, encrypt(densest_real_units(2000)), 0,
       dense_text},
      // Twelve megabytes of text, written in dozens of parts on several threads.
      {"the densest real units, 20000 times", DecryptAndDecodeMemory,
       encrypt(densest_real_units(20000)), 0, densest_real_units_text(20000)},
      {"a field name on 200000 array lines", DecodeMemory, long_bool_array(200000), too_large},
      {"the same inside encryption", DecryptAndDecodeMemory, encrypt(long_bool_array(200000)),
       too_large},
      {"an ordinal value repeated in 20000 units", DecodeMemory, repeated_ordinal(20000),
       too_large},
      {"a 1 MiB field name in a small encrypted file", DecryptAndDecodeMemory, huge_field_name(),
       corrupt},
  };
  for (const auto& c : cases) {
    const DecodeResult result = decode_with(c.decode, c.file);
    EXPECT_EQ(result.status, c.status) << c.name;
    // Megabytes of text: compared without printing them.
    if (c.status == 0) {
      EXPECT_TRUE(result.text == c.text) << c.name;
    }
  }
}

// Appends a definition block of exactly `bytes` bytes (at least 42): structure `id` of class
// "thing" with bool fields, or with one ordinal field whose values fill it, each field name
// or value text of at most 256 bytes. Every field or value takes 8 bytes and its name.
void define_taking(BinaryWriter& writer, std::uint32_t id, std::size_t bytes, bool as_ordinals) {
  constexpr std::size_t block_frame = 4 + 1 + 4 + (4 + 5) + 4;  // block, marker, id, class, end
  constexpr std::size_t ordinal_field = 8 + 1 + 4;              // type, name "o", count
  constexpr std::size_t longest = 8 + 256;
  std::size_t left = bytes - block_frame - (as_ordinals ? ordinal_field : 0);
  std::vector<std::size_t> lengths;
  while (left > 0) {
    // The last two items share what is left, so that neither is shorter than 8 bytes.
    const std::size_t item =
        left >= 2 * longest || left <= longest ? std::min(left, longest) : left / 2;
    lengths.push_back(item - 8);
    left -= item;
  }
  std::vector<FieldSpec> fields;
  if (as_ordinals) {
    FieldSpec table{0x37, "o"};
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      table.ordinals.emplace_back(static_cast<std::uint32_t>(i), std::string(lengths[i], 'v'));
    }
    fields.push_back(std::move(table));
  } else {
    for (const std::size_t length : lengths) fields.push_back({0x35, std::string(length, 'f')});
  }
  writer.define(id, "thing", fields);
}

// Definitions of `sizes` bytes (one structure each), then the end marker.
Bytes definitions_file(std::initializer_list<std::size_t> sizes, bool as_ordinals) {
  BinaryWriter writer(2);
  std::uint32_t id = 1;
  for (const std::size_t size : sizes) define_taking(writer, id++, size, as_ordinals);
  return writer.end().bytes();
}

// Structure definitions and ordinal tables make no text, and take at most 4 MiB of a file
// together; past that the file is refused as corrupt, inside encryption too.
TEST(BinaryForm, DefinitionsHaveABudget) {
  constexpr std::int32_t corrupt = 3;
  constexpr std::size_t budget = std::size_t{4} << 20;
  const struct {
    const char* name;
    DecodeExport decode;
    Bytes file;
    std::size_t definitions;
    std::int32_t status;
  } cases[] = {
      {"fields filling the budget", DecodeMemory, definitions_file({budget}, false), budget, 0},
      {"fields one byte past it", DecodeMemory, definitions_file({budget + 1}, false), budget + 1,
       corrupt},
      {"ordinal values filling it", DecodeMemory, definitions_file({budget}, true), budget, 0},
      {"ordinal values one byte past it", DecodeMemory, definitions_file({budget + 1}, true),
       budget + 1, corrupt},
      {"two structures filling it", DecodeMemory, definitions_file({budget / 2, budget / 2}, false),
       budget, 0},
      {"two structures one byte past it", DecodeMemory,
       definitions_file({budget / 2, budget / 2 + 1}, true), budget + 1, corrupt},
      {"encrypted, filling it", DecryptAndDecodeMemory, encrypt(definitions_file({budget}, false)),
       budget, 0},
      {"encrypted, one byte past it", DecryptAndDecodeMemory,
       encrypt(definitions_file({budget + 1}, false)), budget + 1, corrupt},
  };
  for (const auto& c : cases) {
    // Only the header and the end marker are not definitions.
    const Bytes binary = c.decode == DecodeMemory ? c.file : decrypt_payload(c.file);
    ASSERT_EQ(binary.size() - 8 - 5, c.definitions) << c.name;
    const DecodeResult result = decode_with(c.decode, c.file);
    EXPECT_EQ(result.status, c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(result.text, "SiiNunit\n{\n}\n") << c.name;
    }
  }
}

// Each ordinal table costs the same however many came before it: the bytes a decode
// allocates per byte of the file stay the same as the file grows thirty-two times, where
// storing every table anew with all the earlier ones makes them grow with the file.
TEST(BinaryForm, OrdinalTablesAllocateInProportionToTheFile) {
  const auto allocated_per_byte = [](std::uint32_t structures) {
    const OrdinalTablesFile file = ordinal_tables_file(structures, 100);
    const std::size_t before = bytes_allocated();
    const DecodeResult result = decode_with(DecodeMemory, file.binary);
    const std::size_t allocated = bytes_allocated() - before;
    EXPECT_EQ(result.status, 0) << structures;
    EXPECT_TRUE(result.text == file.text) << structures;
    return static_cast<double>(allocated) / static_cast<double>(file.binary.size());
  };
  const double small = allocated_per_byte(5);
  const double large = allocated_per_byte(160);
  // Stores that double as they grow allocate up to about four times what they hold, at any
  // size: a factor of two between the sizes leaves room for that and nothing quadratic.
  EXPECT_LT(large, 2 * small) << "bytes allocated per byte of the file: " << small << " for 500 "
                              << "tables, " << large << " for 16000";
}

// Cutting a valid file anywhere must fail cleanly, never read past the end.
TEST(BinaryForm, EveryCutOfAValidFileFails) {
  BinaryWriter writer(2);
  writer.define(1, "unit", {{0x02, "s"}, {0x19, "p"}, {0x37, "o", {{1, "x"}}}, {0x3A, "ids"}})
      .unit(1, "a.b")
      .u32(1)
      .string("text")
      .floats({1, 2, 3, 8390656.0f, 1, 0, 0, 0})
      .u32(1)
      .u32(2)
      .id("_nameless.1")
      .id("c")
      .end();
  const Bytes& full = writer.bytes();
  ASSERT_EQ(decode_with(DecodeMemory, full).status, 0);
  for (std::size_t length = 0; length < full.size(); ++length) {
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NE(decode_with(DecodeMemory, cut).status, 0) << length;
  }
}

TEST(EncryptedForm, InflateIsBoundedBySizeFieldAndCap) {
  constexpr std::int32_t too_large = 4;
  constexpr std::int32_t inflate_failed = 6;
  // A bomb: 64 MiB of zeros in a few kilobytes, claiming to be 1000 bytes.
  EncryptOptions small_claim;
  small_claim.size_field = 1000;
  EXPECT_EQ(decode_with(DecryptAndDecodeMemory, encrypt(Bytes(64 << 20, 0), small_claim)).status,
            inflate_failed);

  // A size field above the cap is refused before anything is allocated, even when the
  // compressed data is long enough for it.
  Bytes noise(600 << 10);
  std::uint32_t state = 12345;
  for (auto& byte : noise)
    byte = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 24);
  EncryptOptions above_cap;
  above_cap.size_field = std::int64_t{513} << 20;
  EXPECT_EQ(decode_with(DecryptAndDecodeMemory, encrypt(noise, above_cap)).status, too_large);
}

}  // namespace
}  // namespace sii_test
