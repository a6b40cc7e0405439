#pragma once

#include <filesystem>
#include <optional>
#include <span>

namespace qh {

// Makes the library file in the folder hold exactly the carried bytes: a missing file or one
// with any other content is replaced. The file's path, or nothing when it cannot be written.
[[nodiscard]] std::optional<std::filesystem::path> install_carried_library(
    const std::filesystem::path& folder, std::span<const unsigned char> carried_library);

}  // namespace qh
