#pragma once

#include <cstddef>
#include <span>

#include "chunked_text.hpp"
#include "decode_error.hpp"

namespace sii {

// What DecryptAndDecodeMemory does: an "ScsC" file to text (its payload being SII text,
// binary or 3nK).
[[nodiscard]] Decoded<ChunkedText> decode_encrypted_file(std::span<const std::byte> file);

// What DecodeMemory does: a "BSII" or "3nK" file to text.
[[nodiscard]] Decoded<ChunkedText> decode_unencrypted_file(std::span<const std::byte> file);

}  // namespace sii
