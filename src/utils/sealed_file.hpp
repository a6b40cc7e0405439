#pragma once

#include <expected>
#include <string_view>
#include <system_error>

#include "utils/files.hpp"

namespace qh {

// A file in memory that holds `content` and is sealed: neither this process nor any other
// can write, grow or shrink it any more, so whatever maps it sees exactly these bytes for as
// long as it lives. `name` only labels it (in /proc/<pid>/maps, say).
[[nodiscard]] std::expected<FileDescriptor, std::error_code> sealed_memory_file(
    const char* name, std::string_view content);

}  // namespace qh
