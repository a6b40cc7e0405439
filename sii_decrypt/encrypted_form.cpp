#include "encrypted_form.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "byte_reader.hpp"
#include "limits.hpp"
#include "parallel_parts.hpp"

namespace sii {
namespace {

constexpr std::array<unsigned char, 32> aes_key = {
    0x2a, 0x5f, 0xcb, 0x17, 0x91, 0xd2, 0x2f, 0xb6, 0x02, 0x45, 0xb3, 0xd8, 0x36, 0x9e, 0xd0, 0xb2,
    0xc2, 0x73, 0x71, 0x56, 0x3f, 0xbf, 0x1f, 0x3c, 0x9e, 0xdf, 0x6b, 0x11, 0x82, 0x5a, 0x5d, 0x0a};
constexpr std::size_t aes_block = 16;
constexpr std::size_t magic_and_hmac = 4 + 32;
constexpr unsigned max_decrypt_threads = 4;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct InflateEnd {
  void operator()(z_stream* stream) const { inflateEnd(stream); }
};

const unsigned char* as_uchar(const std::byte* bytes) {
  return reinterpret_cast<const unsigned char*>(bytes);
}
unsigned char* as_uchar(std::byte* bytes) { return reinterpret_cast<unsigned char*>(bytes); }

// Decrypts whole blocks of `ciphertext` into `plain`, `iv` being the block before them; the
// last part also checks and strips the PKCS#7 padding. The plaintext length written, or
// nothing when AES cannot be set up or the padding is wrong.
std::optional<std::size_t> decrypt_part(std::span<const std::byte> iv,
                                        std::span<const std::byte> ciphertext, std::byte* plain,
                                        bool last) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, aes_key.data(),
                                     as_uchar(iv.data())) != 1) {
    return std::nullopt;
  }
  if (!last) EVP_CIPHER_CTX_set_padding(context.get(), 0);
  int written = 0;
  int final_written = 0;
  if (EVP_DecryptUpdate(context.get(), as_uchar(plain), &written, as_uchar(ciphertext.data()),
                        static_cast<int>(ciphertext.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), as_uchar(plain) + written, &final_written) != 1) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(written) + static_cast<std::size_t>(final_written);
}

Decoded<ByteBuffer> decrypt(std::span<const std::byte> iv, std::span<const std::byte> ciphertext) {
  if (ciphertext.empty() || ciphertext.size() % aes_block != 0) {
    return decode_failure(DecodeErrorKind::corrupt, "ciphertext is not a whole number of blocks");
  }
  if (ciphertext.size() > INT_MAX) {
    return decode_failure(DecodeErrorKind::too_large, "ciphertext too large");
  }
  // CBC decryption of a block needs only the block before it, so a large ciphertext is
  // decrypted in parts on several threads, each from the last block of the part before.
  constexpr std::size_t part_blocks = (std::size_t{1} << 20) / aes_block;
  const std::size_t blocks = ciphertext.size() / aes_block;
  const unsigned parts = qh::parallel_part_count(blocks, part_blocks, max_decrypt_threads);
  const auto part_bytes = [&](unsigned part) {
    const qh::PartRange range = qh::part_range(blocks, parts, part);
    return qh::PartRange{range.begin * aes_block, range.end * aes_block};
  };
  ByteBuffer plain(ciphertext.size() + aes_block);
  std::vector<std::optional<std::size_t>> written(parts);
  qh::run_in_parallel_parts(parts, [&](unsigned part) {
    const auto [first, end] = part_bytes(part);
    const auto part_iv = part == 0 ? iv : ciphertext.subspan(first - aes_block, aes_block);
    written[part] = decrypt_part(part_iv, ciphertext.subspan(first, end - first),
                                 plain.span().data() + first, part + 1 == parts);
  });
  // Each part but the last comes out as long as it went in.
  if (!std::ranges::all_of(written, [](const auto& length) { return length.has_value(); })) {
    return decode_failure(DecodeErrorKind::decryption_failed, "AES setup or padding failed");
  }
  plain.shrink(part_bytes(parts - 1).begin + *written.back());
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
  const auto ciphertext = reader.read_bytes(reader.remaining());
  if (!ciphertext) return std::unexpected(ciphertext.error());
  // Checked before decrypting, so that a lying size field costs nothing.
  if (*payload_size > max_payload_bytes || *payload_size / max_inflate_ratio > ciphertext->size()) {
    return decode_failure(DecodeErrorKind::too_large, "size field too large");
  }

  auto compressed = decrypt(*iv, *ciphertext);
  if (!compressed) return std::unexpected(compressed.error());
  return DecryptedPayload{std::move(*compressed), *payload_size};
}

namespace {

// The zlib wrapper (RFC 1950) around the deflate data is read here and the data inflated raw,
// so that the Adler-32 of a large payload is computed on another thread as the payload comes
// out, not inside the inflate. It accepts what zlib's own wrapper accepts with a 32 KiB window:
// method 8, a window of at most 32 KiB, a header check that divides by 31, no preset
// dictionary, and the checksum, big-endian, in the four bytes after the deflate data.
constexpr std::size_t zlib_header_size = 2;
constexpr std::size_t zlib_checksum_size = 4;

bool zlib_header_accepted(std::span<const std::byte> stream) {
  if (stream.size() < zlib_header_size) return false;
  constexpr unsigned deflate_method = 8;
  constexpr unsigned largest_window_code = 7;  // 2^(7 + 8) bytes
  constexpr unsigned preset_dictionary_flag = 0x20;
  constexpr unsigned header_check_divisor = 31;
  const auto method_and_window = std::to_integer<unsigned>(stream[0]);
  const auto flags = std::to_integer<unsigned>(stream[1]);
  return ((method_and_window << 8) | flags) % header_check_divisor == 0 &&
         (method_and_window & 0xF) == deflate_method &&
         (method_and_window >> 4) <= largest_window_code && (flags & preset_dictionary_flag) == 0;
}

// Inflates raw deflate data into `out`, which must come out exactly full with the data
// ending there; answers the bytes after that end. The end is always published.
Decoded<std::span<const std::byte>> inflate_deflate_data(std::span<const std::byte> data,
                                                         std::span<std::byte> out,
                                                         InflateProgress* progress) noexcept {
  // Bytes are handed on in slices while other threads read them.
  constexpr std::size_t slice = std::size_t{256} << 10;
  constexpr int raw_deflate_window = -15;
  z_stream stream{};
  const auto finish = [&](Decoded<std::span<const std::byte>> result) {
    if (progress != nullptr) progress->publish(result ? out.size() : stream.total_out, true);
    return result;
  };
  if (const int setup = inflateInit2(&stream, raw_deflate_window); setup != Z_OK) {
    return finish(decode_failure(
        setup == Z_MEM_ERROR ? DecodeErrorKind::out_of_memory : DecodeErrorKind::internal,
        "cannot set up zlib"));
  }
  const std::unique_ptr<z_stream, InflateEnd> stream_guard(&stream);
  stream.next_in = const_cast<Bytef*>(as_uchar(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = as_uchar(out.data());
  int result = Z_OK;
  while (result == Z_OK && stream.total_out < out.size()) {
    const std::size_t left = out.size() - stream.total_out;
    stream.avail_out = static_cast<uInt>(progress != nullptr ? std::min(left, slice) : left);
    result = inflate(&stream, Z_FINISH);
    if (result == Z_BUF_ERROR && stream.avail_out == 0) result = Z_OK;  // slice full, go on
    if (progress != nullptr) progress->publish(stream.total_out, false);
  }
  if (result == Z_OK) {
    // Full but not ended: one spare byte tells longer data from data that only needs to see
    // its end.
    std::byte spare{};
    stream.next_out = as_uchar(&spare);
    stream.avail_out = 1;
    result = inflate(&stream, Z_FINISH);
  }
  if (result != Z_STREAM_END) {
    return finish(
        decode_failure(DecodeErrorKind::inflate_failed, stream.total_out > out.size()
                                                            ? "payload longer than its size field"
                                                            : "broken or truncated zlib stream"));
  }
  if (stream.total_out != out.size()) {
    return finish(
        decode_failure(DecodeErrorKind::inflate_failed, "payload shorter than its size field"));
  }
  return finish(data.subspan(data.size() - stream.avail_in));
}

// zlib answers 1 for a null pointer whatever the checksum so far: no bytes leave it as it is.
uLong adler32_of(uLong checksum, std::span<const std::byte> bytes) {
  if (bytes.empty()) return checksum;
  return adler32_z(checksum, as_uchar(bytes.data()), bytes.size());
}

// The Adler-32 of `out`, read as an inflate running on another thread publishes it, up to
// where that inflate stops.
uLong checksum_as_inflated(std::span<const std::byte> out, const InflateProgress& progress) {
  uLong checksum = adler32(0, Z_NULL, 0);
  std::size_t done = 0;
  while (true) {
    const InflateProgress::Seen seen = progress.wait_for(done + 1);
    const std::size_t ready = std::min(seen.ready, out.size());
    if (ready > done) checksum = adler32_of(checksum, out.subspan(done, ready - done));
    done = std::max(done, ready);
    if (seen.finished) return checksum;
  }
}

}  // namespace

Decoded<void> inflate_payload(std::span<const std::byte> compressed, std::span<std::byte> out,
                              InflateProgress* progress) noexcept {
  if (!zlib_header_accepted(compressed)) {
    if (progress != nullptr) progress->publish(0, true);
    return decode_failure(DecodeErrorKind::inflate_failed, "not a zlib stream zlib accepts");
  }
  const auto data = compressed.subspan(zlib_header_size);
  Decoded<std::span<const std::byte>> after_data;
  uLong checksum = 0;
  if (progress == nullptr) {
    after_data = inflate_deflate_data(data, out, nullptr);
    if (after_data) checksum = adler32_of(adler32(0, Z_NULL, 0), out);
  } else {
    qh::run_leading([&] { after_data = inflate_deflate_data(data, out, progress); },
                    [&] { checksum = checksum_as_inflated(out, *progress); });
  }
  if (!after_data) return std::unexpected(after_data.error());
  if (after_data->size() < zlib_checksum_size) {
    return decode_failure(DecodeErrorKind::inflate_failed, "zlib stream cut in its checksum");
  }
  if (after_data->size() > zlib_checksum_size) {
    return decode_failure(DecodeErrorKind::inflate_failed, "bytes after the zlib stream");
  }
  std::uint32_t stored = 0;
  for (const std::byte byte : *after_data) {
    stored = (stored << 8) | std::to_integer<std::uint32_t>(byte);
  }
  if (stored != checksum) {
    return decode_failure(DecodeErrorKind::inflate_failed, "payload checksum differs");
  }
  return {};
}

}  // namespace sii
