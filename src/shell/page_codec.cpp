/*
 * Stores page files as Brotli streams at the highest quality, turns a stored stream back into its
 * whole content, and forms a script's content-security hash source. The three functions share no
 * state, and the decoder is owned so that it is destroyed on every return.
 */
#include "shell/page_codec.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "utils/c_handle.hpp"

namespace qh {

namespace {
using BrotliDecoder = CHandle<BrotliDecoderState, BrotliDecoderDestroyInstance>;
}  // namespace

std::optional<std::vector<unsigned char>> compress_asset(std::span<const unsigned char> content) {
  // The buffer takes the encoder's worst-case bound, so one call always fits; stored_size goes in
  // as the capacity and comes back as the bytes written, which the resize keeps.
  std::vector<unsigned char> stored(BrotliEncoderMaxCompressedSize(content.size()));
  std::size_t stored_size = stored.size();
  if (stored.empty() ||
      !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             content.size(), content.data(), &stored_size, stored.data())) {
    return std::nullopt;
  }
  stored.resize(stored_size);
  return stored;
}

std::optional<std::vector<unsigned char>> decompress_asset(std::span<const unsigned char> stored) {
  const BrotliDecoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::vector<unsigned char> content;
  const std::uint8_t* next_in = stored.data();
  std::size_t available_in = stored.size();
  while (true) {
    // Each pass decodes into this chunk and appends only what was written. NEEDS_MORE_OUTPUT loops
    // again; NEEDS_MORE_INPUT means the stream was cut short, so it is refused.
    unsigned char chunk[16384];
    std::uint8_t* next_out = chunk;
    std::size_t available_out = sizeof chunk;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    content.insert(content.end(), chunk, next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;  // bytes after the end of the stream
      return content;
    }
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

std::string script_hash_source(std::span<const unsigned char> content) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(content.data(), content.size(), digest);
  // For 32 digest bytes, 4 * ((32 + 2) / 3) = 44 Base64 characters plus the NUL that
  // EVP_EncodeBlock writes; the returned length leaves out the NUL.
  unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  std::string source = "'sha256-";
  source.append(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(length));
  source.push_back('\'');
  return source;
}

}  // namespace qh
