#pragma once

#include <cstddef>
#include <span>

#include "byte_buffer.hpp"
#include "decode_error.hpp"

namespace sii {

// The payload of an "ScsC" file: AES-256-CBC decrypted, PKCS#7 padding checked, inflated to
// exactly the length of the size field.
[[nodiscard]] Decoded<ByteBuffer> decrypt_encrypted_form(std::span<const std::byte> file);

}  // namespace sii
