#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/app_handle.hpp"

namespace qh {

// The file's SII text through the decoding library, or nothing.
[[nodiscard]] std::optional<std::string> decode_sii_file(const AppHandle& app,
                                                         const std::filesystem::path& path);

}  // namespace qh
