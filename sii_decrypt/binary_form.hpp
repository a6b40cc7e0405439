#pragma once

#include <cstddef>
#include <span>

#include "decode_error.hpp"
#include "text_sinks.hpp"

namespace sii {

// Renders a "BSII" file (versions 1 to 3) as SII text, consuming the block stream to its
// end marker; bytes after the marker are an error. The counting pass checks everything;
// the writing pass then produces exactly the counted bytes.
[[nodiscard]] Decoded<void> render_binary_form(std::span<const std::byte> file, TextCounter& out);
[[nodiscard]] Decoded<void> render_binary_form(std::span<const std::byte> file, TextWriter& out);

}  // namespace sii
