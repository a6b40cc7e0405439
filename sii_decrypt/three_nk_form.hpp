#pragma once

#include <cstddef>
#include <span>

#include "chunked_text.hpp"
#include "decode_error.hpp"

namespace sii {

// The text of a "3nK" file: the body from offset 6, each byte XORed with a table entry that
// the seed byte at offset 5 selects.
[[nodiscard]] Decoded<void> decode_three_nk_form(std::span<const std::byte> file, ChunkedText& out);

}  // namespace sii
