#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "utils/files.hpp"

namespace qh {

// The library file in the folder, open, holding exactly the carried bytes as read through
// that very descriptor: a missing file or one with any other content is replaced and opened
// anew. Nothing when it cannot be written, or when it keeps changing under the check.
[[nodiscard]] std::optional<FileDescriptor> open_carried_library(
    const std::filesystem::path& folder, std::span<const unsigned char> carried_library);

}  // namespace qh
