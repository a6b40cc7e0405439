#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "byte_buffer.hpp"
#include "decode_error.hpp"

namespace sii {

// An "ScsC" file decrypted: AES-256-CBC with its PKCS#7 padding checked, giving a zlib
// stream and the length it must inflate to (already checked against our caps).
struct DecryptedPayload {
  ByteBuffer compressed;
  std::size_t payload_size;
};
[[nodiscard]] Decoded<DecryptedPayload> decrypt_encrypted_form(std::span<const std::byte> file);

// Inflates the zlib stream into `out`, which must come out exactly full with the stream
// ending there.
[[nodiscard]] Decoded<void> inflate_payload(std::span<const std::byte> compressed,
                                            std::span<std::byte> out) noexcept;

// The first bytes the zlib stream inflates to, up to `head`'s size, for a look at what the
// payload is; whatever a broken stream gave before it broke.
[[nodiscard]] std::span<const std::byte> inflate_head(std::span<const std::byte> compressed,
                                                      std::span<std::byte> head) noexcept;

}  // namespace sii
