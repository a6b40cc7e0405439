#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qh {

// SipHash with `compression_rounds` rounds per message block and `finalization_rounds`
// rounds at the end, under a 128-bit key given as two little-endian 64-bit halves.
[[nodiscard]] std::uint64_t siphash(std::span<const std::uint8_t> message, std::uint64_t key0,
                                    std::uint64_t key1, int compression_rounds,
                                    int finalization_rounds);

// SipHash-1-3 under the all-zero key of the text's bytes followed by one byte 0xFF: the
// hash a text gets in the generated unit names.
[[nodiscard]] std::uint64_t text_hash(std::string_view text);

}  // namespace qh
