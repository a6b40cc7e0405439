#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qh {

// How the page's files are stored in the program: Brotli-compressed at build time,
// decompressed whole for each request.

// Nothing when the encoder fails (it does not with the bound it is given).
[[nodiscard]] std::optional<std::vector<unsigned char>> compress_asset(
    std::span<const unsigned char> content);

// Nothing when the stored bytes are not one complete Brotli stream.
[[nodiscard]] std::optional<std::vector<unsigned char>> decompress_asset(
    std::span<const unsigned char> stored);

// The content-security hash source of a script: "'sha256-" + Base64(SHA-256(content)) + "'".
[[nodiscard]] std::string script_hash_source(std::span<const unsigned char> content);

}  // namespace qh
