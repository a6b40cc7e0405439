#pragma once

#include <expected>
#include <filesystem>

#include "platform/app_handle.hpp"
#include "utils/text_buffer.hpp"

namespace qh {

// Why a file gave no text. Only a file that kept changing while it was read is told apart:
// the game was saving it, and the player can try again once it is done.
enum class DecodeFailure { no_text, file_kept_changing };

// The file's SII text through the decoding library.
[[nodiscard]] std::expected<TextBuffer, DecodeFailure> decode_sii_file(
    const AppHandle& app, const std::filesystem::path& path);

}  // namespace qh
