// The library's C surface. Nothing may escape these functions but a status: the library
// runs inside the caller's process.

#include <libdeflate.h>

#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <span>

#include "decode_pipeline.hpp"
#include "sii_decrypt.h"
#include "stored_form.hpp"

namespace {

using sii::DecodeErrorKind;

enum class Entry { decrypt_and_decode, decode };

// The caller asks for the size first and then for the text of the same input; what the
// first call learnt (decrypted payload, checked structure, text size) is kept for the
// second so the file is decrypted and inflated once. It is matched by entry point,
// address, size and a fingerprint of the content (its CRC-32 and Adler-32), so any other
// call sees a fresh decode: a caller that hands another input at the same address and size
// between the two calls gets that input decoded. A fingerprint rather than a copy, which
// would take memory of the input's size; both sums run at memory speed.
using Digest = std::uint64_t;

struct PreparedInput {
  Entry entry;
  const std::uint8_t* input;
  std::size_t size;
  Digest digest;
  sii::PreparedText prepared;
};

std::mutex cache_mutex;
std::optional<PreparedInput> cache;

constexpr std::int32_t status_of(DecodeErrorKind kind) { return static_cast<std::int32_t>(kind); }
static_assert(status_of(DecodeErrorKind::out_of_memory) == SII_DECRYPT_STATUS_OUT_OF_MEMORY);

Digest digest_of(std::span<const std::byte> bytes) {
  const std::uint64_t crc = libdeflate_crc32(0, bytes.data(), bytes.size());
  return (crc << 32) | libdeflate_adler32(1, bytes.data(), bytes.size());
}

bool cache_holds(Entry entry, const std::uint8_t* input, std::span<const std::byte> bytes) {
  return cache && cache->entry == entry && cache->input == input && cache->size == bytes.size() &&
         cache->digest == digest_of(bytes);
}

sii::Decoded<sii::PreparedText> prepare(Entry entry, std::span<const std::byte> bytes) {
  return entry == Entry::decrypt_and_decode ? sii::prepare_encrypted_file(bytes)
                                            : sii::prepare_unencrypted_file(bytes);
}

std::int32_t run_decoder(Entry entry, const std::uint8_t* input, std::uint32_t input_size,
                         std::uint8_t* output, std::uint32_t* output_size) noexcept {
  try {
    if (output_size == nullptr || (input == nullptr && input_size != 0)) {
      return status_of(DecodeErrorKind::bad_arguments);
    }
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(input), input_size);
    const std::lock_guard lock(cache_mutex);
    if (!cache_holds(entry, input, bytes)) {
      cache.reset();
      auto prepared = prepare(entry, bytes);
      if (!prepared) return status_of(prepared.error().kind);
      cache.emplace(
          PreparedInput{entry, input, bytes.size(), digest_of(bytes), std::move(*prepared)});
    }
    const std::size_t size = cache->prepared.text_size;
    if (size > std::numeric_limits<std::uint32_t>::max()) {
      cache.reset();
      return status_of(DecodeErrorKind::too_large);
    }
    const std::uint32_t needed = static_cast<std::uint32_t>(size);
    if (output == nullptr) {
      *output_size = needed;
      return 0;
    }
    if (*output_size < needed) {
      *output_size = needed;
      return status_of(DecodeErrorKind::output_too_small);
    }
    const auto written = sii::write_prepared_text(
        cache->prepared, bytes, std::span(reinterpret_cast<std::byte*>(output), needed));
    cache.reset();  // the text is delivered; keep nothing of this input
    if (!written) return status_of(written.error().kind);
    *output_size = needed;
    return 0;
  } catch (const std::bad_alloc&) {
    return status_of(DecodeErrorKind::out_of_memory);
  } catch (...) {
    return status_of(DecodeErrorKind::internal);
  }
}

}  // namespace

extern "C" {

int32_t GetMemoryFormat(const uint8_t* input, uint32_t input_size) noexcept {
  try {
    if (input == nullptr) return sii::format_code(sii::StoredForm::unknown);
    return sii::format_code(
        sii::detect_stored_form(std::span(reinterpret_cast<const std::byte*>(input), input_size)));
  } catch (...) {
    return sii::format_code(sii::StoredForm::unknown);
  }
}

int32_t DecryptAndDecodeMemory(const uint8_t* input, uint32_t input_size, uint8_t* output,
                               uint32_t* output_size) noexcept {
  return run_decoder(Entry::decrypt_and_decode, input, input_size, output, output_size);
}

int32_t DecodeMemory(const uint8_t* input, uint32_t input_size, uint8_t* output,
                     uint32_t* output_size) noexcept {
  return run_decoder(Entry::decode, input, input_size, output, output_size);
}

}  // extern "C"
