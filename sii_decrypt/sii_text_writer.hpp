#pragma once

#include <cstdint>
#include <string_view>

#include "chunked_text.hpp"

namespace sii {

// The value spellings of SII text, written straight into the output.

// Integral finite values below ten million as decimal integers, everything else (-0, NaN,
// infinities included) as '&' and the eight hex digits of the IEEE-754 bits.
void write_float(ChunkedText& out, float value);

void write_signed(ChunkedText& out, std::int64_t value);
void write_unsigned(ChunkedText& out, std::uint64_t value);

// Bare when non-empty and made only of [0-9A-Za-z_]; otherwise quoted, with every byte
// outside 0x20-0x7E and the bytes '"' and '\' written as \xNN.
void write_string(ChunkedText& out, std::string_view value);

// A nameless id: "_nameless." and the value in 16-bit groups, most significant first,
// leading zero groups dropped, the first group without leading zeros.
void write_nameless_id(ChunkedText& out, std::uint64_t value);

// Decodes a base-38 token into `chars` (room for 12); answers the length, or -1 when a
// digit 0 or a thirteenth digit makes it invalid.
[[nodiscard]] int decode_token(std::uint64_t value, char* chars);

}  // namespace sii
