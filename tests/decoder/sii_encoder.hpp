#pragma once

// Test-only writer of the stored forms the decoding library reads: encrypted ("ScsC"),
// binary ("BSII") and 3nK. Never part of the program.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sii_test {

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] Bytes to_bytes(std::string_view text);

// An "ScsC" file whose payload inflates to `payload`. `size_field` overrides the stored
// payload length, to build files that lie about it.
struct EncryptOptions {
  std::int64_t size_field = -1;  // -1: the payload's real length
  bool break_padding = false;    // last block's padding made invalid
  Bytes trailing_after_stream;   // bytes appended after the zlib stream, inside the cipher
};
[[nodiscard]] Bytes encrypt(std::span<const std::uint8_t> payload,
                            const EncryptOptions& options = {});

// A "3nK" file holding `text`, obfuscated with `seed`.
[[nodiscard]] Bytes encode_three_nk(std::string_view text, std::uint8_t seed);

}  // namespace sii_test
