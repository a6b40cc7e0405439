#pragma once

// Test-only writer of the stored forms the decoding library reads: encrypted ("ScsC"),
// binary ("BSII") and 3nK. Never part of the program.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sii_test {

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] Bytes to_bytes(std::string_view text);

// An "ScsC" file whose payload inflates to `payload`. `size_field` overrides the stored
// payload length, to build files that lie about it.
struct EncryptOptions {
  std::int64_t size_field = -1;  // -1: the payload's real length
  bool break_padding = false;    // last block's padding made invalid
  Bytes trailing_after_stream;   // bytes appended after the zlib stream, inside the cipher
  // Changes the zlib stream (with any trailing bytes) before it is encrypted.
  std::function<void(Bytes&)> edit_stream;
};
[[nodiscard]] Bytes encrypt(std::span<const std::uint8_t> payload,
                            const EncryptOptions& options = {});

// The payload of an "ScsC" file, decrypted and inflated (for tests on real files).
[[nodiscard]] Bytes decrypt_payload(std::span<const std::uint8_t> file);

// Base-38 token of up to 12 characters from [0-9a-z_].
[[nodiscard]] std::uint64_t token_value(std::string_view text);

// A field of a structure definition: a type id, a name and, for type 0x37, its table.
struct FieldSpec {
  std::uint32_t type = 0;
  std::string name;
  std::vector<std::pair<std::uint32_t, std::string>> ordinals = {};
};

// Writes a "BSII" file piece by piece: definitions, unit headers, then the values of each
// unit in field order through the typed writers.
class BinaryWriter {
 public:
  explicit BinaryWriter(std::uint32_t version = 2);

  BinaryWriter& define(std::uint32_t structure_id, std::string_view class_name,
                       const std::vector<FieldSpec>& fields);
  // A data block's start: the structure id and the unit's name (an id as in `id`).
  BinaryWriter& unit(std::uint32_t structure_id, std::string_view name);
  BinaryWriter& end();

  BinaryWriter& u8(std::uint8_t value);
  BinaryWriter& u16(std::uint16_t value);
  BinaryWriter& u32(std::uint32_t value);
  BinaryWriter& u64(std::uint64_t value);
  BinaryWriter& f32(float value);
  BinaryWriter& floats(std::initializer_list<float> values);
  BinaryWriter& string(std::string_view value);
  BinaryWriter& token(std::string_view text);
  // "null", "_nameless.<hex u64>" or tokens joined by '.'.
  BinaryWriter& id(std::string_view text);
  BinaryWriter& nameless(std::uint64_t value);
  BinaryWriter& raw(std::span<const std::uint8_t> bytes);

  [[nodiscard]] const Bytes& bytes() const { return m_bytes; }

 private:
  template <typename T>
  BinaryWriter& put(T value);

  Bytes m_bytes;
};

// A file whose definitions are mostly small ordinal tables: `structures` structures of
// `fields` ordinal fields each, every table two values long, and a unit of each structure
// naming one value of every field. `text` is what it decodes to.
struct OrdinalTablesFile {
  Bytes binary;
  std::string text;
};
[[nodiscard]] OrdinalTablesFile ordinal_tables_file(std::uint32_t structures, std::uint32_t fields);

// A "3nK" file holding `text`, obfuscated with `seed`.
[[nodiscard]] Bytes encode_three_nk(std::string_view text, std::uint8_t seed);

}  // namespace sii_test
