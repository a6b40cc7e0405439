#pragma once

#include <cstddef>

namespace sii {

// Caps on sizes taken from a file, checked before anything of that size is allocated.
// Real saves inflate to tens of megabytes and their text is a few times larger.
inline constexpr std::size_t max_payload_bytes = std::size_t{512} << 20;
inline constexpr std::size_t max_text_bytes = std::size_t{1} << 30;

// Deflate cannot compress better than about 1032:1, so a size field above that ratio to the
// compressed length is a lie.
inline constexpr std::size_t max_inflate_ratio = 1032;

// Class, field and ordinal value names in real saves are at most a few dozen bytes. A field
// name is repeated on every line of its values, so a long one makes text explode.
inline constexpr std::size_t max_name_bytes = 256;

// Structure definitions and ordinal tables make no text, so the text cap does not bound
// them: their blocks together may take this much of a binary file, beyond which it is
// corrupt. The real saves define 32 to 41 structures with 309 to 384 fields in 7.6 to 9.7 KB;
// newer games define more, and the budget leaves room for hundreds of times that. What they
// cost in memory stays within a few times the budget.
inline constexpr std::size_t max_definition_bytes = std::size_t{4} << 20;

// Real saves make about 3 bytes of text per byte of binary data, and their densest units
// (bools, small numbers and null references, each on a line of its own) about 7. Names
// within max_name_bytes can still make over 250 bytes of text from one byte, so the text is
// capped by the size of the data it comes from; the allowance covers the fixed text of
// small files.
inline constexpr std::size_t max_text_per_binary_byte = 8;
inline constexpr std::size_t text_allowance_bytes = std::size_t{64} << 10;

}  // namespace sii
