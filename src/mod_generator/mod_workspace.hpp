#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dna/vehicle_preview.hpp"
#include "mod_generator/pack_result.hpp"
#include "utils/files.hpp"

namespace qh {

// The steps that the truck and the trailer generator share: the temporary folder "temp_mod"
// beside the archive, the values derived from the mod name, brand and clock, the files
// written into the tree, and the closing steps from the icon to the packed archive.

// What differs between a truck and a trailer mod in the shared steps.
struct ModKind {
  std::string_view default_mod_name;
  std::string_view default_brand;
  std::string_view start_log;    // followed by the program version, the mod name and the brand
  std::string_view category;     // of the manifest
  std::string_view success_log;  // followed by the archive path
  std::string_view message;
};

// The mod being built in its temporary folder.
struct ModWorkspace {
  std::string mod_name;
  std::string brand;
  std::filesystem::path folder;
  std::uint64_t seconds = 0;
  std::string unique_id;
  std::string brand_folder;
  std::vector<std::string> logs;
  std::optional<FolderLock> folder_lock;  // on the archive's folder, for the whole generation

  void log(std::string line) { logs.push_back(std::move(line)); }

  // Creates the folders (relative to the workspace) in order, each with its parents.
  [[nodiscard]] std::expected<void, std::string> create_folders(
      std::initializer_list<std::string_view> relative) const;

  // Writes one file of the tree (path relative to the workspace).
  [[nodiscard]] std::expected<void, std::string> write(const std::string& relative,
                                                       std::string_view content) const;
};

// How long a generation waits for another one (of another program instance) that is
// writing into the same mod folder, and what it answers when that one is still at work.
inline constexpr std::chrono::seconds mod_folder_patience{10};
inline constexpr std::string_view mod_folder_busy_text =
    "Otra ventana de Quillharbor está generando un mod en esta carpeta de mods; inténtalo de "
    "nuevo cuando termine";

// Checks the mod name and the brand, fixes the mod name and brand, logs the start line, and
// creates a fresh temporary folder beside the archive, holding the lock on the archive's folder;
// then reads the clock and derives the `unique_id` and `brand_folder`.
[[nodiscard]] std::expected<ModWorkspace, std::string> open_mod_workspace(
    const ModKind& kind, std::string_view mod_name, std::string_view brand,
    const std::filesystem::path& archive_path);

// The dealer offer: the unit `unit_class` ".zel.sort" that shows ".zel.v01", followed by
// the include of the vehicle file in the brand folder.
[[nodiscard]] std::string build_dealer_offer_sii(std::string_view unit_class,
                                                 std::string_view dealer_brand,
                                                 const ModWorkspace& workspace);

// Icon, manifest, description, the archive and the removal of the temporary folder, with
// their log lines; then the success line and the result.
[[nodiscard]] std::expected<PackResult, std::string> finish_mod(
    const ModKind& kind, ModWorkspace workspace, std::string_view author,
    const std::filesystem::path& archive_path, std::optional<std::span<const unsigned char>> icon,
    std::string_view language, std::string_view game, std::uint64_t accessories_count);

}  // namespace qh
