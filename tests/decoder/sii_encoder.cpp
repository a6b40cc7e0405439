/*
 * Produces test inputs in the stored forms the decoder reads. encrypt deflates the payload at zlib
 * level 6 and encrypts it with AES-256-CBC under a fixed key and IV. It then writes the "ScsC"
 * magic, 32 filler bytes, the IV, a little-endian payload length and the ciphertext.
 * EncryptOptions can make the file carry a wrong length, bytes after the stream, or bad padding.
 * encode_three_nk writes a 6-byte header ending in the seed, then XORs each text byte with a key
 * computed from the seed plus the byte's position.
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

constexpr std::array<unsigned char, 32> aes_key = {
    0x2a, 0x5f, 0xcb, 0x17, 0x91, 0xd2, 0x2f, 0xb6, 0x02, 0x45, 0xb3, 0xd8, 0x36, 0x9e, 0xd0, 0xb2,
    0xc2, 0x73, 0x71, 0x56, 0x3f, 0xbf, 0x1f, 0x3c, 0x9e, 0xdf, 0x6b, 0x11, 0x82, 0x5a, 0x5d, 0x0a};

void append_u32(Bytes& out, std::uint32_t value) {
  // Least significant byte first.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes deflate_bytes(std::span<const std::uint8_t> data) {
  // compressBound is zlib's worst-case output size, so compress2 cannot run out of room.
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

Bytes aes_encrypt(std::span<const std::uint8_t> plain, const std::array<unsigned char, 16>& iv) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  // Padding adds 1 to 16 bytes, so 16 extra bytes always hold the final block.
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

Bytes encrypt(std::span<const std::uint8_t> payload, const EncryptOptions& options) {
  Bytes compressed = deflate_bytes(payload);
  compressed.insert(compressed.end(), options.trailing_after_stream.begin(),
                    options.trailing_after_stream.end());
  std::array<unsigned char, 16> iv{};
  // IV byte i is 0x11 × i + 3 (3, 0x14, 0x25 and so on), so every run produces the same file.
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
    // With padding off, the already padded, block-aligned data goes through EncryptUpdate
    // unchanged, so no final call is needed.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    EVP_EncryptUpdate(context.get(), ciphertext.data(), &written, padded.data(),
                      static_cast<int>(padded.size()));
  }

  Bytes file = to_bytes("ScsC");
  file.insert(file.end(), 32, 0xAB);  // HMAC: not checked by readers
  file.insert(file.end(), iv.begin(), iv.end());
  // A negative size_field stores the real length of the uncompressed payload.
  append_u32(file, options.size_field >= 0 ? static_cast<std::uint32_t>(options.size_field)
                                           : static_cast<std::uint32_t>(payload.size()));
  file.insert(file.end(), ciphertext.begin(), ciphertext.end());
  return file;
}

Bytes encode_three_nk(std::string_view text, std::uint8_t seed) {
  Bytes file = {'3', 'n', 'K', 0x01, 0x00, seed};
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The position is taken as 8 bits, so the key repeats every 256 bytes. For example, seed 0 at
    // position 0 gives k = 0, then (0xFF << 3) & 0xFF = 0xF8.
    const unsigned k = static_cast<std::uint8_t>(seed + i);
    const auto key = static_cast<std::uint8_t>(((((k << 2) ^ k ^ 0xFF) << 3) ^ k) & 0xFF);
    file.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ key));
  }
  return file;
}

}  // namespace sii_test
