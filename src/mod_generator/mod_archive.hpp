#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace qh {

// Packs every folder and file below `folder` into the ZIP archive `archive` (the ".scs"
// the game loads): stored entries named by their relative paths with "/", folders before
// their contents, Unix mode 040755 / 0100755, one UTC modification time for all entries.
// The archive replaces its target only once it is complete (one atomic write of the file),
// so a failure leaves an earlier archive of that name as it was and no partial one.
[[nodiscard]] std::expected<void, std::string> pack_mod_archive(
    const std::filesystem::path& folder, const std::filesystem::path& archive);

// The MS-DOS date and time of a UTC clock reading; readings the form cannot hold (before
// 1980, after 2107) give 1980-01-01 00:00:00.
struct DosDateTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0;

  bool operator==(const DosDateTime&) const = default;
};
[[nodiscard]] DosDateTime dos_date_time(std::int64_t seconds_since_epoch);

}  // namespace qh
