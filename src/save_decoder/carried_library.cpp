#include "save_decoder/carried_library.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "save_decoder/sii_decoder.hpp"
#include "utils/files.hpp"

namespace qh {

namespace {

// Each check after a rewrite fails only when another process replaced the file in between,
// which an instance of another version sharing the folder does once per decode at most.
constexpr int most_checks = 3;

}  // namespace

std::optional<FileDescriptor> open_carried_library(const std::filesystem::path& folder,
                                                   std::span<const unsigned char> carried_library) {
  const auto path = folder / sii_library_file_name;
  const std::string_view carried(reinterpret_cast<const char*>(carried_library.data()),
                                 carried_library.size());
  for (int check = 0; check < most_checks; ++check) {
    // The whole content is compared: a size check alone would keep a stale library after an
    // upgrade, or load whatever another program put there. It is read through the descriptor
    // that is loaded later, so a file put in its place meanwhile is never the one loaded.
    if (auto file = open_for_reading(path)) {
      if (const auto present = read_whole_file(*file); present && *present == carried) {
        return std::move(*file);
      }
    }
    // Replaced by rename, never truncated in place: a process that still maps the old file
    // keeps its pages intact.
    if (!write_file_replacing(path, carried)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qh
