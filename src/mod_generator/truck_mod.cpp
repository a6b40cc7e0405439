/*
 * Builds a truck mod. It opens a mod workspace, creates the brand's dealer folder and the desktop
 * folder, writes the dealer offer under the brand's in-game dealer token, writes one vehicle text
 * to two places, then hands the workspace to finish_mod. Any step that fails returns its error at
 * once. brand_token is also used by the trailer mod, which tries it before its own trailer brands.
 */
#include "mod_generator/truck_mod.hpp"

#include <array>

#include "mod_generator/brand_token.hpp"
#include "mod_generator/mod_workspace.hpp"
#include "mod_generator/sii_builders.hpp"
#include "utils/text_join.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

// "intnational" is the folder name the games use for International trucks.
constexpr std::array<BrandToken, 13> truck_brand_tokens{{
    {"scania", "@@brand_scania@@"},
    {"volvo", "@@brand_volvo@@"},
    {"renault", "@@brand_renault@@"},
    {"mercedes", "@@brand_mercedes@@"},
    {"man", "@@brand_man@@"},
    {"daf", "@@brand_daf@@"},
    {"iveco", "@@brand_iveco@@"},
    {"kenworth", "@@brand_kenworth@@"},
    {"peterbilt", "@@brand_peterbilt@@"},
    {"freightliner", "@@brand_freightliner@@"},
    {"intnational", "@@brand_international@@"},
    {"westernstar", "@@brand_westernstar@@"},
    {"mack", "@@brand_mack@@"},
}};

// The settings that open_mod_workspace and finish_mod take for a truck.
constexpr ModKind truck_mod{
    .default_mod_name = "quill_truck",
    .default_brand = "scania",
    .start_log = "[INFO] Starting Construction",
    .category = "truck",
    .success_log = "[SUCCESS] Mod generated at: ",
    .message = "Mod generated with success",
};

}  // namespace

// Matches on a lower-cased copy but returns the folder as given when nothing matches. The first
// key that fits wins: "Volvo_FH" gives "@@brand_volvo@@", while "man_tgx" comes back unchanged
// because "man" must match exactly.
std::string brand_token(std::string_view brand_folder) {
  const std::string folder = lower_case(brand_folder);
  for (const auto& [key, token] : truck_brand_tokens) {
    // Three-letter keys would match too many folders by their beginning alone.
    const bool matches = key.size() >= 4 ? folder.starts_with(key) : folder == key;
    if (matches) return std::string(token);
  }
  return std::string(brand_folder);
}

std::expected<PackResult, std::string> generate_truck_mod(
    const VehiclePreview& preview, std::string_view mod_name, std::string_view author,
    const std::filesystem::path& archive_path, std::optional<std::span<const unsigned char>> icon,
    std::string_view language, std::string_view game) {
  auto workspace = open_mod_workspace(truck_mod, mod_name, preview.brand, archive_path);
  if (!workspace) return std::unexpected(workspace.error());
  const std::string& brand_folder = workspace->brand_folder;
  const std::string& unique_id = workspace->unique_id;
  // For a folder of no known brand this is the folder name itself.
  const std::string dealer_brand = brand_token(brand_folder);

  workspace->log(join_text("[DEBUG] Creating directory structure for brand: ", brand_folder));
  const std::string dealer_folder = join_text("def/vehicle/truck_dealer/", brand_folder);
  if (auto made = workspace->create_folders({dealer_folder, "def/vehicle/truck_desktop"}); !made) {
    return std::unexpected(made.error());
  }

  const std::string offer =
      build_dealer_offer_sii("truck_dealer_sortiment", dealer_brand, *workspace);
  workspace->log("[DEBUG] Writing dealer offer file...");
  // The offer file sits beside the dealer folder of the same name, such as
  // "def/vehicle/truck_dealer/scania.sii".
  if (auto written = workspace->write(dealer_folder + ".sii", offer); !written) {
    return std::unexpected(written.error());
  }

  // One vehicle text serves both the dealer copy and the desktop copy, each named by the
  // workspace's identifier.
  const std::string vehicle = build_truck_sii(preview.accessories);
  workspace->log("[DEBUG] Writing vehicle definition files...");
  for (const auto& path : {join_text(dealer_folder, '/', unique_id, ".sii"),
                           join_text("def/vehicle/truck_desktop/", unique_id, ".sii")}) {
    if (auto written = workspace->write(path, vehicle); !written) {
      return std::unexpected(written.error());
    }
  }

  return finish_mod(truck_mod, std::move(*workspace), author, archive_path, icon, language, game,
                    preview.accessories.size());
}

}  // namespace qh
