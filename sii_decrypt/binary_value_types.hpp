/*
 * Maps the binary form's field type ids to a value kind plus an array flag. It also gives the
 * fewest bytes one element of each kind can occupy, so a reader can refuse an array count that the
 * remaining data cannot hold. value_type returns nullopt for any id not listed, so callers must
 * treat an empty result as an unknown type. Of all the kinds, only placement's smallest size
 * depends on the file version.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sii {

// The value types of the binary form: what a field's type id means and how small one of
// its values can be.

enum class ValueKind : std::uint8_t {
  string,
  token,
  float1,
  float2,
  float3,
  int3,
  quaternion,
  placement,
  s32,
  u32,
  s16,
  u16,
  s64,
  u64,
  boolean,
  ordinal,
  id,
};

// One field's type: the kind of each value and whether the field holds an array of them, e.g. id
// 0x01 gives a single string and 0x02 an array of strings.
struct ValueType {
  ValueKind kind;
  bool array;
};

// The only id mapped to ordinal. The switch below uses this constant as its case label, so
// changing it changes which id decodes as ordinal.
inline constexpr std::uint32_t ordinal_type_id = 0x37;

// The value types of the binary form; ids seen in no file are refused, not guessed.
inline std::optional<ValueType> value_type(std::uint32_t id) {
  // Most ids pair up, with an odd id for a single value and the next even id for its array, e.g.
  // 0x25 s32 and 0x26 s32 array. 0x2F, 0x37 and 0x3D have no array partner. 0x2F, 0x3B and 0x3D
  // repeat the kinds of other ids as single values.
  switch (id) {
    case 0x01:
      return ValueType{ValueKind::string, false};
    case 0x02:
      return ValueType{ValueKind::string, true};
    case 0x03:
      return ValueType{ValueKind::token, false};
    case 0x04:
      return ValueType{ValueKind::token, true};
    case 0x05:
      return ValueType{ValueKind::float1, false};
    case 0x06:
      return ValueType{ValueKind::float1, true};
    case 0x07:
      return ValueType{ValueKind::float2, false};
    case 0x08:
      return ValueType{ValueKind::float2, true};
    case 0x09:
      return ValueType{ValueKind::float3, false};
    case 0x0A:
      return ValueType{ValueKind::float3, true};
    case 0x11:
      return ValueType{ValueKind::int3, false};
    case 0x12:
      return ValueType{ValueKind::int3, true};
    case 0x17:
      return ValueType{ValueKind::quaternion, false};
    case 0x18:
      return ValueType{ValueKind::quaternion, true};
    case 0x19:
      return ValueType{ValueKind::placement, false};
    case 0x1A:
      return ValueType{ValueKind::placement, true};
    case 0x25:
      return ValueType{ValueKind::s32, false};
    case 0x26:
      return ValueType{ValueKind::s32, true};
    case 0x27:
      return ValueType{ValueKind::u32, false};
    case 0x28:
      return ValueType{ValueKind::u32, true};
    case 0x29:
      return ValueType{ValueKind::s16, false};
    case 0x2A:
      return ValueType{ValueKind::s16, true};
    case 0x2B:
      return ValueType{ValueKind::u16, false};
    case 0x2C:
      return ValueType{ValueKind::u16, true};
    case 0x2F:
      return ValueType{ValueKind::u32, false};
    case 0x31:
      return ValueType{ValueKind::s64, false};
    case 0x32:
      return ValueType{ValueKind::s64, true};
    case 0x33:
      return ValueType{ValueKind::u64, false};
    case 0x34:
      return ValueType{ValueKind::u64, true};
    case 0x35:
      return ValueType{ValueKind::boolean, false};
    case 0x36:
      return ValueType{ValueKind::boolean, true};
    case ordinal_type_id:
      return ValueType{ValueKind::ordinal, false};
    case 0x39:
      return ValueType{ValueKind::id, false};
    case 0x3A:
      return ValueType{ValueKind::id, true};
    case 0x3B:
      return ValueType{ValueKind::id, false};
    case 0x3C:
      return ValueType{ValueKind::id, true};
    case 0x3D:
      return ValueType{ValueKind::id, false};
    default:
      return std::nullopt;
  }
}

// The fewest bytes one element takes, to refuse array counts the data cannot hold.
inline std::size_t smallest_encoding(ValueKind kind, std::uint32_t version) {
  // For example, an array claiming 1000 float3 elements needs at least 12000 bytes, so a count
  // whose product passes the bytes left can be refused before any element is read.
  switch (kind) {
    case ValueKind::boolean:
    case ValueKind::id:
      return 1;
    case ValueKind::s16:
    case ValueKind::u16:
      return 2;
    case ValueKind::string:
    case ValueKind::float1:
    case ValueKind::s32:
    case ValueKind::u32:
    case ValueKind::ordinal:
      return 4;
    case ValueKind::token:
    case ValueKind::float2:
    case ValueKind::s64:
    case ValueKind::u64:
      return 8;
    case ValueKind::float3:
    case ValueKind::int3:
      return 12;
    case ValueKind::quaternion:
      return 16;
    case ValueKind::placement:
      // Placement is the only version-dependent size: 28 bytes in version 1, 32 in any other
      // version.
      return version == 1 ? 28 : 32;
  }
  // Reached only for a kind value outside the enumerators, since each enumerator returns above.
  return 1;
}

}  // namespace sii
