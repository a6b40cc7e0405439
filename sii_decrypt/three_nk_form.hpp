#pragma once

#include <cstddef>
#include <span>

#include "decode_error.hpp"

namespace sii {

// The length of the text in a "3nK" file (the body after its 6-byte header).
[[nodiscard]] Decoded<std::size_t> three_nk_text_size(std::span<const std::byte> file);

// Writes the text of a "3nK" file into `out` (three_nk_text_size bytes): each body byte
// XORed with the table entry that the seed byte at offset 5 selects.
void write_three_nk_text(std::span<const std::byte> file, std::span<std::byte> out);

}  // namespace sii
