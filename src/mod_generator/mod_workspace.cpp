/*
 * Carries out the steps that the truck and trailer generators share. open_mod_workspace validates
 * the names, takes the lock on the archive's folder, recreates temp_mod there and derives
 * unique_id and brand_folder. The generator then writes its files through create_folders and
 * write. finish_mod adds the icon, manifest and description, packs the tree into the archive and
 * deletes temp_mod. The ModWorkspace is passed into finish_mod by value, and finish_mod moves its
 * log lines into the result.
 */
#include "mod_generator/mod_workspace.hpp"

#include <algorithm>
#include <chrono>

#include "mod_generator/mod_archive.hpp"
#include "mod_generator/mod_name.hpp"
#include "mod_generator/package_texts.hpp"
#include "program_version.hpp"
#include "utils/files.hpp"
#include "utils/text_join.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace fs = std::filesystem;

namespace {

std::uint64_t clock_seconds() {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A clock reading before the epoch gives 0 rather than a wrapped unsigned value.
  return since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
}

std::string replace_all(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// Spaces become "_" before lower_case and dots become "_" after it: "My Truck 2.0" at second 1234
// gives "my_truck_2_0_1234".
std::string make_unique_id(std::string_view mod_name, std::uint64_t seconds) {
  const std::string base =
      replace_all(lower_case(replace_all(std::string(mod_name), ' ', '_')), '.', '_');
  return join_text(base, '_', seconds);
}

// "Big Rig" gives "bigrig". brand_error refuses an all-blank brand earlier, since it would give an
// empty folder name here.
std::string make_brand_folder(std::string_view brand) {
  std::string folder = lower_case(brand);
  std::erase(folder, ' ');
  return folder;
}

std::string path_text(const fs::path& path) { return to_valid_utf8(path.native()); }

}  // namespace

std::expected<void, std::string> ModWorkspace::create_folders(
    std::initializer_list<std::string_view> relative) const {
  // Stops at the first folder that cannot be made; the folders made before it stay.
  for (const auto folder_path : relative) {
    if (auto made = ensure_folder(folder / folder_path); !made) {
      return std::unexpected(os_error_text(made.error()));
    }
  }
  return {};
}

std::expected<void, std::string> ModWorkspace::write(const std::string& relative,
                                                     std::string_view content) const {
  if (auto written = write_whole_file(folder / relative, content); !written) {
    return std::unexpected(os_error_text(written.error()));
  }
  return {};
}

std::expected<ModWorkspace, std::string> open_mod_workspace(const ModKind& kind,
                                                            std::string_view mod_name,
                                                            std::string_view brand,
                                                            const fs::path& archive_path) {
  // Both checks run before anything touches the disk, so a refused name leaves the mod folder as
  // it was.
  if (auto refused = mod_name_error(mod_name)) return std::unexpected(*refused);
  if (auto refused = brand_error(brand)) return std::unexpected(*refused);
  ModWorkspace workspace;
  // A mod name of white space alone falls back to the default. A brand falls back only when it is
  // empty, because an all-blank brand was refused above.
  workspace.mod_name = trim_white_space(mod_name).empty() ? kind.default_mod_name : mod_name;
  workspace.brand = brand.empty() ? kind.default_brand : brand;
  workspace.log(join_text(kind.start_log, " v", program_version, ": ", workspace.mod_name,
                          " (Brand: ", workspace.brand, ")"));

  if (!archive_path.has_filename()) {
    return std::unexpected(
        join_text("The archive path has no parent folder: ", path_text(archive_path)));
  }
  const fs::path mod_folder = archive_path.parent_path();
  workspace.folder = mod_folder / "temp_mod";
  auto temp_folder_error = [](const std::error_code& error) {
    return std::unexpected(
        join_text("[ERROR] Could not create temp directory: ", os_error_text(error)));
  };
  if (auto made = ensure_folder(mod_folder); !made) return temp_folder_error(made.error());
  // "temp_mod" has one name for every program instance: one generation per mod folder at a
  // time, until its workspace is dropped.
  auto lock = lock_folder(mod_folder, mod_folder_patience);
  if (!lock) {
    // resource_unavailable_try_again is answered with mod_folder_busy_text, the text for a folder
    // that another instance is still generating into; any other lock error is answered with the
    // system message.
    if (lock.error() == std::errc::resource_unavailable_try_again) {
      return std::unexpected(std::string(mod_folder_busy_text));
    }
    return std::unexpected(os_error_text(lock.error()));
  }
  workspace.folder_lock = std::move(*lock);
  std::error_code error;
  // symlink_status does not follow a link, and remove_all removes a link itself rather than what
  // it points to. A failed removal is ignored, because the ensure_folder call below then reports
  // whatever is left.
  const auto existing = fs::symlink_status(workspace.folder, error);
  if (fs::exists(existing)) {
    workspace.log("[DEBUG] Cleaning existing temp directory...");
    // Only a folder (or a link) is ours to remove: a file of that name stays, and the
    // creation below then fails on it; so does whatever else is left.
    if (fs::is_directory(existing) || fs::is_symlink(existing)) {
      fs::remove_all(workspace.folder, error);
    }
  }
  if (auto made = ensure_folder(workspace.folder); !made) return temp_folder_error(made.error());

  // The clock is read only after the folder is ready. unique_id is built from the fixed mod name,
  // so a blank name gives an id based on the default name.
  workspace.seconds = clock_seconds();
  workspace.unique_id = make_unique_id(workspace.mod_name, workspace.seconds);
  workspace.brand_folder = make_brand_folder(workspace.brand);
  return workspace;
}

std::string build_dealer_offer_sii(std::string_view unit_class, std::string_view dealer_brand,
                                   const ModWorkspace& workspace) {
  // With brand_folder "bigrig" and unique_id "my_truck_1234", the text ends with the line @include
  // "bigrig/my_truck_1234.sii".
  return join_text("SiiNunit\n{\n", unit_class, " : .zel.sort\n{\n    brand: \"", dealer_brand,
                   "\"\n    showcase_vehicles[]: .zel.v01\n}\n}\n@include \"",
                   workspace.brand_folder, '/', workspace.unique_id, ".sii\"\n");
}

std::expected<PackResult, std::string> finish_mod(
    const ModKind& kind, ModWorkspace workspace, std::string_view author,
    const fs::path& archive_path, std::optional<std::span<const unsigned char>> icon,
    std::string_view language, std::string_view game, std::uint64_t accessories_count) {
  if (icon) {
    workspace.log("[DEBUG] Writing mod icon...");
    // A mod without its icon still loads: a failed write is not an error.
    (void)workspace.write(
        "mod_icon.jpg",
        std::string_view(reinterpret_cast<const char*>(icon->data()), icon->size()));
  }
  // The package name is built from the same seconds value as unique_id.
  const std::string manifest = build_manifest_sii(package_name(workspace.seconds), author,
                                                  kind.category, workspace.mod_name);
  workspace.log("[DEBUG] Generating manifest.sii...");
  // On this failure or any later one the function returns early, and temp_mod is left in place.
  if (auto written = workspace.write("manifest.sii", manifest); !written) {
    return std::unexpected(written.error());
  }
  const std::string description = build_description_txt(language, game, author);
  workspace.log("[DEBUG] Writing description.txt...");
  if (auto written = workspace.write("description.txt", description); !written) {
    return std::unexpected(written.error());
  }
  workspace.log("[INFO] Packaging mod into .scs archive (Compression: Stored)...");
  if (auto packed = pack_mod_archive(workspace.folder, archive_path); !packed) {
    return std::unexpected(packed.error());
  }
  workspace.log("[DEBUG] Cleaning up temporary files...");
  std::error_code ignored;
  // The archive is already complete at this point, so a temp_mod that cannot be removed does not
  // fail the generation.
  fs::remove_all(workspace.folder, ignored);
  const std::string output_path = path_text(archive_path);
  workspace.log(join_text(kind.success_log, output_path));
  return PackResult{.success = true,
                    .message = std::string(kind.message),
                    .logs = std::move(workspace.logs),
                    .accessories_count = accessories_count,
                    .output_path = output_path};
}

}  // namespace qh
