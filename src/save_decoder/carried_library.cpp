#include "save_decoder/carried_library.hpp"

#include <algorithm>
#include <string_view>

#include "save_decoder/sii_decoder.hpp"
#include "utils/files.hpp"

namespace qh {

std::optional<std::filesystem::path> install_carried_library(
    const std::filesystem::path& folder, std::span<const unsigned char> carried_library) {
  const auto path = folder / sii_library_file_name;
  const std::string_view carried(reinterpret_cast<const char*>(carried_library.data()),
                                 carried_library.size());
  // The whole content is compared: a size check alone would keep a stale library after an
  // upgrade, or load whatever another program put there.
  if (const auto present = read_whole_file(path); present && *present == carried) return path;
  // Replaced by rename, never truncated in place: a process that still maps the old file
  // keeps its pages intact.
  if (!write_file_replacing(path, carried)) return std::nullopt;
  return path;
}

}  // namespace qh
