#pragma once

#include <cstddef>
#include <span>

#include "chunked_text.hpp"
#include "decode_error.hpp"

namespace sii {

// Renders a "BSII" file (versions 1 to 3) as SII text, consuming the block stream to its
// end marker; bytes after the marker are an error.
[[nodiscard]] Decoded<void> render_binary_form(std::span<const std::byte> file, ChunkedText& out);

}  // namespace sii
