/*
 * Builds the stored save forms for tests. encrypt deflates a payload and AES-256-CBC encrypts it
 * with a fixed key and IV inside an "ScsC" header, and decrypt_payload reverses that. BinaryWriter
 * appends a "BSII" file into one growing byte vector, turning tokens and ids into base-38 numbers
 * through token_value. It keeps no state beyond those bytes, so callers must order definitions,
 * unit headers and values themselves. ordinal_tables_file drives a BinaryWriter and builds the
 * matching text alongside it. encode_three_nk XORs each byte with a key derived from the seed and
 * the byte's position.
 */
#include "sii_encoder.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace sii_test {
namespace {

// The one AES-256 key, used both by aes_encrypt and by decrypt_payload.
constexpr std::array<unsigned char, 32> aes_key = {
    0x2a, 0x5f, 0xcb, 0x17, 0x91, 0xd2, 0x2f, 0xb6, 0x02, 0x45, 0xb3, 0xd8, 0x36, 0x9e, 0xd0, 0xb2,
    0xc2, 0x73, 0x71, 0x56, 0x3f, 0xbf, 0x1f, 0x3c, 0x9e, 0xdf, 0x6b, 0x11, 0x82, 0x5a, 0x5d, 0x0a};

// Little-endian whatever the host: 0x01020304 becomes 04 03 02 01.
void append_u32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// compressBound gives zlib's worst-case output size, so one compress2 call always has room, and
// the buffer is then cut down to what was written; any zlib error throws.
Bytes deflate_bytes(std::span<const std::uint8_t> data) {
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  Bytes out(length);
  if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 6) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(length);
  return out;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// The output is sized for the input plus one full block, because PKCS#7 padding adds between 1 and
// 16 bytes. Any failed OpenSSL step throws rather than returning partial ciphertext.
Bytes aes_encrypt(std::span<const std::uint8_t> plain, const std::array<unsigned char, 16>& iv) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  Bytes out(plain.size() + 16);
  int written = 0;
  int final_written = 0;
  if (!context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, aes_key.data(), iv.data()) !=
          1 ||
      EVP_EncryptUpdate(context.get(), out.data(), &written, plain.data(),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out.data() + written, &final_written) != 1) {
    throw std::runtime_error("AES encryption failed");
  }
  out.resize(static_cast<std::size_t>(written + final_written));
  return out;
}

}  // namespace

Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Steps run in this order: deflate, append trailing bytes, apply edit_stream, encrypt. Both the
// trailing bytes and the edits therefore end up inside the ciphertext, while the stored size still
// describes the uncompressed payload.
Bytes encrypt(std::span<const std::uint8_t> payload, const EncryptOptions& options) {
  Bytes compressed = deflate_bytes(payload);
  compressed.insert(compressed.end(), options.trailing_after_stream.begin(),
                    options.trailing_after_stream.end());
  if (options.edit_stream) options.edit_stream(compressed);
  std::array<unsigned char, 16> iv{};
  // The IV is fixed so that output is repeatable: byte 0 is 3, byte 1 is 0x14, and byte 15 is
  // 0x11*15+3 = 258, which wraps to 2.
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<unsigned char>(0x11 * i + 3);
  Bytes ciphertext = aes_encrypt(compressed, iv);
  if (options.break_padding) {
    // Re-encrypt with a last block whose padding bytes disagree.
    const std::size_t pad = 16 - compressed.size() % 16;
    Bytes padded = compressed;
    padded.insert(padded.end(), pad, static_cast<std::uint8_t>(pad));
    padded.back() = 0;  // a padding length of 0 is never valid
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    int written = 0;
    ciphertext.assign(padded.size(), 0);
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, aes_key.data(), iv.data());
    // Padding is off and the padded length is a multiple of 16, so Update emits every block and no
    // Final call is needed. The ciphertext from the first pass is replaced.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    EVP_EncryptUpdate(context.get(), ciphertext.data(), &written, padded.data(),
                      static_cast<int>(padded.size()));
  }

  Bytes file = to_bytes("ScsC");
  file.insert(file.end(), 32, 0xAB);  // HMAC: not checked by readers
  file.insert(file.end(), iv.begin(), iv.end());
  // A negative size_field means the payload's real length; any other value is stored as given.
  append_u32(file, options.size_field >= 0 ? static_cast<std::uint32_t>(options.size_field)
                                           : static_cast<std::uint32_t>(payload.size()));
  file.insert(file.end(), ciphertext.begin(), ciphertext.end());
  return file;
}

// Header layout traced from the writer: 4 magic bytes, 32 at offsets 4 to 35, the IV at 36 to 51,
// the size at 52 to 55, then ciphertext from 56. Files shorter than that header are refused.
Bytes decrypt_payload(std::span<const std::uint8_t> file) {
  if (file.size() < 56) throw std::runtime_error("not an encrypted file");
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  // The whole file's length exceeds the ciphertext's by 56 bytes, which leaves room for anything
  // the decryptor writes.
  Bytes compressed(file.size());
  int written = 0;
  int final_written = 0;
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, aes_key.data(),
                         file.data() + 36) != 1 ||
      EVP_DecryptUpdate(context.get(), compressed.data(), &written, file.data() + 56,
                        static_cast<int>(file.size() - 56)) != 1 ||
      EVP_DecryptFinal_ex(context.get(), compressed.data() + written, &final_written) != 1) {
    throw std::runtime_error("AES decryption failed");
  }
  std::uint32_t size = 0;
  std::memcpy(&size, file.data() + 52, 4);
  // The buffer is exactly the stored size. If the stream inflates to more, uncompress fails; if it
  // inflates to less, the length check fails. Either way a file that misstates its size throws.
  Bytes payload(size);
  uLongf length = size;
  if (uncompress(payload.data(), &length, compressed.data(),
                 static_cast<uLong>(written + final_written)) != Z_OK ||
      length != size) {
    throw std::runtime_error("inflate failed");
  }
  return payload;
}

// Characters are read from last to first, so the first character is the least significant digit.
// For example, "ab" gives ('b' = 11, plus 1) = 12, then 12*38 + ('a' = 10, plus 1) = 467. Digits
// are 1-based, so "" is 0 and "0" is 1. Any character outside the alphabet throws.
std::uint64_t token_value(std::string_view text) {
  constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz_";
  std::uint64_t value = 0;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const auto digit = alphabet.find(*it);
    if (digit == std::string_view::npos) throw std::invalid_argument("not a token character");
    value = value * 38 + digit + 1;
  }
  return value;
}

BinaryWriter::BinaryWriter(std::uint32_t version) : m_bytes(to_bytes("BSII")) { u32(version); }

template <typename T>
BinaryWriter& BinaryWriter::put(T value) {
  // Copies the value's bytes in host order, unlike append_u32.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof(T));
  return *this;
}

BinaryWriter& BinaryWriter::u8(std::uint8_t value) { return put(value); }
BinaryWriter& BinaryWriter::u16(std::uint16_t value) { return put(value); }
BinaryWriter& BinaryWriter::u32(std::uint32_t value) { return put(value); }
BinaryWriter& BinaryWriter::u64(std::uint64_t value) { return put(value); }
BinaryWriter& BinaryWriter::f32(float value) { return put(value); }

BinaryWriter& BinaryWriter::floats(std::initializer_list<float> values) {
  for (const float value : values) f32(value);
  return *this;
}

BinaryWriter& BinaryWriter::string(std::string_view value) {
  u32(static_cast<std::uint32_t>(value.size()));
  m_bytes.insert(m_bytes.end(), value.begin(), value.end());
  return *this;
}

BinaryWriter& BinaryWriter::token(std::string_view text) { return u64(token_value(text)); }

BinaryWriter& BinaryWriter::nameless(std::uint64_t value) { return u8(0xFF).u64(value); }

// "null" becomes the single byte 0. A nameless id has its dots dropped and the rest parsed as hex,
// so "_nameless.1a2.b3c" writes 0xFF and then 0x1a2b3c. Any other text is split on '.': "a.b"
// writes a count of 2 and then two tokens.
BinaryWriter& BinaryWriter::id(std::string_view text) {
  if (text == "null") return u8(0);
  if (text.starts_with("_nameless.")) {
    std::string hex;
    for (const char c : text.substr(10)) {
      if (c != '.') hex += c;
    }
    // std::stoull throws if there are no hex digits or if the value overflows 64 bits.
    return nameless(std::stoull(hex, nullptr, 16));
  }
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    // When no dot is left, dot - start reaches past the end, so substr takes the rest of the text.
    // An empty text yields one empty part, which is token 0.
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  u8(static_cast<std::uint8_t>(parts.size()));
  for (const auto part : parts) token(part);
  return *this;
}

BinaryWriter& BinaryWriter::raw(std::span<const std::uint8_t> bytes) {
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

BinaryWriter& BinaryWriter::define(std::uint32_t structure_id, std::string_view class_name,
                                   const std::vector<FieldSpec>& fields) {
  // Each definition starts with u32 0 and byte 1, then the id and the class name. Field entries
  // follow, and a closing u32 0 ends the list. Only type 0x37 fields carry a key/text table.
  u32(0).u8(1).u32(structure_id).string(class_name);
  for (const FieldSpec& field : fields) {
    u32(field.type).string(field.name);
    if (field.type == 0x37) {
      u32(static_cast<std::uint32_t>(field.ordinals.size()));
      for (const auto& [key, text] : field.ordinals) u32(key).string(text);
    }
  }
  return u32(0);
}

BinaryWriter& BinaryWriter::unit(std::uint32_t structure_id, std::string_view name) {
  return u32(structure_id).id(name);
}

// The closing record after the last unit's values.
BinaryWriter& BinaryWriter::end() { return u32(0).u8(0); }

// Field n gets "driving" (key 1) when n is even and "parked" (key 2) when odd. With three fields,
// every unit writes 1, 2, 1 and its text reads driving, parked, driving. All definitions are
// written before any unit.
OrdinalTablesFile ordinal_tables_file(std::uint32_t structures, std::uint32_t fields) {
  // Listed with the larger key first, so that every table is sorted as it is read.
  const std::vector<std::pair<std::uint32_t, std::string>> table = {{2, "parked"}, {1, "driving"}};
  std::vector<FieldSpec> specs;
  std::string unit_lines;
  for (std::uint32_t field = 0; field < fields; ++field) {
    specs.push_back({0x37, "state_" + std::to_string(field), table});
    unit_lines += " " + specs.back().name + (field % 2 == 0 ? ": driving\n" : ": parked\n");
  }
  BinaryWriter writer(2);
  OrdinalTablesFile file{.binary = {}, .text = "SiiNunit\n{\n"};
  for (std::uint32_t id = 1; id <= structures; ++id) writer.define(id, "thing", specs);
  for (std::uint32_t id = 1; id <= structures; ++id) {
    writer.unit(id, "null");
    for (std::uint32_t field = 0; field < fields; ++field) writer.u32(field % 2 == 0 ? 1 : 2);
    file.text += "thing : null {\n" + unit_lines + "}\n\n";
  }
  file.binary = writer.end().bytes();
  file.text += "}\n";
  return file;
}

Bytes encode_three_nk(std::string_view text, std::uint8_t seed) {
  // A six-byte head of "3nK", 0x01, 0x00 and the seed.
  Bytes file = {'3', 'n', 'K', 0x01, 0x00, seed};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned k = static_cast<std::uint8_t>(seed + i);
    // k wraps at 256 through the uint8_t cast. With seed 0, byte 0 has k = 0: 0 ^ 0 ^ 0xFF = 0xFF,
    // shifted left 3 gives 0x7F8, and masked gives 0xF8.
    const auto key = static_cast<std::uint8_t>(((((k << 2) ^ k ^ 0xFF) << 3) ^ k) & 0xFF);
    file.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ key));
  }
  return file;
}

}  // namespace sii_test
