/*
 * Decrypts an "ScsC" file and inflates the zlib stream inside it. decrypt_encrypted_form reads
 * past 36 header bytes, takes a 16-byte IV and a little-endian u32 inflated size, checks that size
 * against the caps, and then decrypts the rest with AES-256-CBC. inflate_payload inflates the
 * whole stream in one call into a buffer of exactly that size. inflate_head uses zlib to inflate
 * only the first bytes, for a look at the payload.
 */
#include "encrypted_form.hpp"

#include <libdeflate.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>

#include "byte_reader.hpp"
#include "limits.hpp"

namespace sii {
namespace {

constexpr std::array<unsigned char, 32> aes_key = {
    0x2a, 0x5f, 0xcb, 0x17, 0x91, 0xd2, 0x2f, 0xb6, 0x02, 0x45, 0xb3, 0xd8, 0x36, 0x9e, 0xd0, 0xb2,
    0xc2, 0x73, 0x71, 0x56, 0x3f, 0xbf, 0x1f, 0x3c, 0x9e, 0xdf, 0x6b, 0x11, 0x82, 0x5a, 0x5d, 0x0a};
constexpr std::size_t aes_block = 16;
constexpr std::size_t magic_and_hmac = 4 + 32;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char* as_uchar(const std::byte* bytes) {
  return reinterpret_cast<const unsigned char*>(bytes);
}
unsigned char* as_uchar(std::byte* bytes) { return reinterpret_cast<unsigned char*>(bytes); }

// AES-256-CBC with its PKCS#7 padding checked. One thread does it at several gigabytes a
// second, far faster than the inflate that follows.
Decoded<ByteBuffer> decrypt(std::span<const std::byte> iv, std::span<const std::byte> ciphertext) {
  // CBC works only on whole 16-byte blocks, so an empty or partial block is corrupt; for example,
  // 35 bytes fail here.
  if (ciphertext.empty() || ciphertext.size() % aes_block != 0) {
    return decode_failure(DecodeErrorKind::corrupt, "ciphertext is not a whole number of blocks");
  }
  // EVP_DecryptUpdate takes its length as an int, so anything longer could not be passed.
  if (ciphertext.size() > INT_MAX) {
    return decode_failure(DecodeErrorKind::too_large, "ciphertext too large");
  }
  // OpenSSL wants output room of the input length plus one block; the padding strip below brings
  // it down.
  ByteBuffer plain(ciphertext.size() + aes_block);
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return decode_failure(DecodeErrorKind::out_of_memory, "cannot set up AES");
  int written = 0;
  int final_written = 0;
  // EVP_DecryptFinal_ex decrypts the last block and strips its PKCS#7 padding, failing if the
  // padding is malformed; a wrong IV or a damaged last block usually ends there.
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, aes_key.data(),
                         as_uchar(iv.data())) != 1 ||
      EVP_DecryptUpdate(context.get(), as_uchar(plain.span().data()), &written,
                        as_uchar(ciphertext.data()), static_cast<int>(ciphertext.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), as_uchar(plain.span().data()) + written, &final_written) !=
          1) {
    return decode_failure(DecodeErrorKind::decryption_failed, "AES setup or padding failed");
  }
  // For example, 32 ciphertext bytes whose last block ends in five padding bytes: the update
  // writes 16 and the final call writes 11, which leaves 27 bytes.
  plain.shrink(static_cast<std::size_t>(written) + static_cast<std::size_t>(final_written));
  return plain;
}

}  // namespace

Decoded<DecryptedPayload> decrypt_encrypted_form(std::span<const std::byte> file) {
  ByteReader reader(file);
  if (const auto header = reader.read_bytes(magic_and_hmac); !header) {
    return std::unexpected(header.error());
  }
  const auto iv = reader.read_bytes(aes_block);
  if (!iv) return std::unexpected(iv.error());
  const auto payload_size = reader.read_u32_le();
  if (!payload_size) return std::unexpected(payload_size.error());
  // The ciphertext is everything after the first 56 bytes (magic, HMAC, IV, size).
  const auto ciphertext = reader.read_bytes(reader.remaining());
  if (!ciphertext) return std::unexpected(ciphertext.error());
  // Checked before decrypting, so that a lying size field costs nothing.
  if (*payload_size > max_payload_bytes || *payload_size / max_inflate_ratio > ciphertext->size()) {
    return decode_failure(DecodeErrorKind::too_large, "size field too large");
  }

  auto compressed = decrypt(*iv, *ciphertext);
  if (!compressed) return std::unexpected(compressed.error());
  // The size goes back with the stream so the caller can allocate the output before inflating.
  return DecryptedPayload{std::move(*compressed), *payload_size};
}

namespace {

struct DecompressorFree {
  void operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
  }
};

}  // namespace

// The whole stream at once: its inflated length is known, and libdeflate inflates in about
// half zlib's time. The zlib wrapper it reads accepts what zlib's own accepts with a 32 KiB
// window (method 8, a window of at most 32 KiB, a header check that divides by 31, no preset
// dictionary) and checks the Adler-32 after the deflate data.
Decoded<void> inflate_payload(std::span<const std::byte> compressed,
                              std::span<std::byte> out) noexcept {
  // A fresh decompressor is made for each call, and the unique_ptr frees it on every return path.
  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) {
    return decode_failure(DecodeErrorKind::out_of_memory, "cannot set up the inflate");
  }
  std::size_t read = 0;
  std::size_t written = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress_ex(decompressor.get(), compressed.data(), compressed.size(),
                                    out.data(), out.size(), &read, &written);
  // The stream would write past `out`.
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
    return decode_failure(DecodeErrorKind::inflate_failed, "payload longer than its size field");
  }
  if (result != LIBDEFLATE_SUCCESS) {
    return decode_failure(DecodeErrorKind::inflate_failed,
                          "broken or truncated zlib stream, or its checksum differs");
  }
  // With an actual-output pointer given, libdeflate reports a short output as success, so the
  // length is checked here.
  if (written != out.size()) {
    return decode_failure(DecodeErrorKind::inflate_failed, "payload shorter than its size field");
  }
  // With an actual-input pointer given, libdeflate allows trailing input, so this check rejects
  // it.
  if (read != compressed.size()) {
    return decode_failure(DecodeErrorKind::inflate_failed, "bytes after the zlib stream");
  }
  return {};
}

std::span<const std::byte> inflate_head(std::span<const std::byte> compressed,
                                        std::span<std::byte> head) noexcept {
  // Zero-initialized, so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream stream{};
  // If zlib cannot start, the result is an empty span.
  if (inflateInit(&stream) != Z_OK) return {};
  stream.next_in = const_cast<Bytef*>(as_uchar(compressed.data()));
  // avail_in is a uInt; only the head is wanted, so a capped input is enough.
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(compressed.size(), UINT_MAX));
  stream.next_out = as_uchar(head.data());
  stream.avail_out = static_cast<uInt>(head.size());
  // The loop stops when `head` is full or inflate answers anything but Z_OK (stream end, a data
  // error, or no progress); bytes already written are kept.
  while (stream.avail_out > 0 && inflate(&stream, Z_SYNC_FLUSH) == Z_OK) {
  }
  const std::size_t produced = head.size() - stream.avail_out;
  // Frees zlib's state whether or not the inflate succeeded.
  inflateEnd(&stream);
  return head.first(produced);
}

}  // namespace sii
