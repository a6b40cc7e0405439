#pragma once

#include <filesystem>
#include <optional>
#include <span>


namespace qh {

// Keeps the library file in the folder equal to the carried bytes: a missing file or one
// with any other content is replaced. False when it cannot be written, or when it keeps
// changing under the check.
[[nodiscard]] bool keep_carried_library(const std::filesystem::path& folder,
                                        std::span<const unsigned char> carried_library);

// The carried bytes in a sealed file in memory, the copy that is loaded: the library file in
// the folder can be rewritten in place by another process at any moment, even while it is
// mapped, and no check before the load can rule that out. Made once for each carried
// library and kept open for the life of the process; nothing when it cannot be made.
[[nodiscard]] std::optional<int> sealed_library_copy(
    std::span<const unsigned char> carried_library);

}  // namespace qh
