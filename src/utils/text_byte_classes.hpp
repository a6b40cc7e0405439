#pragma once

#include "parallel/byte_blocks.hpp"

namespace qh {

// The bytes that the save scans and the JSON writer look for sixteen at a time, each class in
// its block form and its byte form (see parallel/byte_blocks.hpp).

// A byte that a JSON string escapes: '"', '\' and the control characters.
struct JsonEscapedByte {
  static constexpr unsigned char first_bare = 0x20;  // the control characters come before it

  static ByteMask block(ByteBlock bytes) {
    return (bytes == '"') | (bytes == '\\') | (bytes < first_bare);
  }
  static bool byte(unsigned char byte) { return byte == '"' || byte == '\\' || byte < first_bare; }
};

// A brace of a unit block. Only the two ASCII braces matter; bytes of longer UTF-8 characters
// are never braces.
struct UnitBrace {
  static ByteMask block(ByteBlock bytes) { return (bytes == '{') | (bytes == '}'); }
  static bool byte(unsigned char byte) { return byte == '{' || byte == '}'; }
};

// A byte that ends a unit type, which is made of lower-case ASCII letters and "_".
struct UnitTypeEnd {
  static constexpr unsigned char letter_span = 'z' - 'a';

  static ByteMask block(ByteBlock bytes) {
    return ~((static_cast<ByteBlock>(bytes - 'a') <= letter_span) | (bytes == '_'));
  }
  static bool byte(unsigned char byte) {
    return !(static_cast<unsigned char>(byte - 'a') <= letter_span || byte == '_');
  }
};

// Where a unit header may start or a unit type end: a "\n" followed by a byte that could
// begin a unit type, or the " :" that follows a unit type and seldom stands anywhere else.
// One unsigned comparison takes "_" to "z": the type characters and "`", which the header
// check then turns down.
struct HeaderLineOrColon {
  static constexpr unsigned char first_type_byte = '_';
  static constexpr unsigned char type_byte_span = 'z' - '_';

  static ByteMask block(ByteBlock bytes, ByteBlock next) {
    return ((bytes == '\n') & (static_cast<ByteBlock>(next - first_type_byte) <= type_byte_span)) |
           ((bytes == ' ') & (next == ':'));
  }
  static bool byte(unsigned char byte, unsigned char next) {
    return (byte == '\n' && static_cast<unsigned char>(next - first_type_byte) <= type_byte_span) ||
           (byte == ' ' && next == ':');
  }
};

}  // namespace qh
