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

// The carried bytes in a sealed file in memory, the copy that is loaded: the library file in
// the folder can be rewritten in place by another process at any moment, even while it is
// mapped, and no check before the load can rule that out. Made once for each carried
// library and kept open for the life of the process; nothing when it cannot be made.
[[nodiscard]] std::optional<int> sealed_library_copy(
    std::span<const unsigned char> carried_library);

}  // namespace qh
