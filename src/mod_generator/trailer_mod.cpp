/*
 * Builds a trailer mod in the folder that a mod workspace opens. It creates the owned, dealer,
 * definition and desktop folders, writes the dealer offer, the trailer-definition file and then
 * one vehicle text to three places, and hands the workspace to finish_mod. Any step that fails
 * returns its error at once, so no later file is written. The definition file has to come before
 * the vehicle text, which names the definition's unit.
 */
#include "mod_generator/trailer_mod.hpp"

#include <array>

#include "mod_generator/brand_token.hpp"
#include "mod_generator/mod_workspace.hpp"
#include "mod_generator/sii_builders.hpp"
#include "mod_generator/truck_mod.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// Searched in this order for the first key that occurs anywhere in the folder name:
// "krone_profiliner" gives "@@brand_krone@@".
constexpr std::array<BrandToken, 9> trailer_brand_tokens{{
    {"utility", "@@brand_utility@@"},
    {"greatdane", "@@brand_great_dane@@"},
    {"wabash", "@@brand_wabash@@"},
    {"vanguard", "@@brand_vanguard@@"},
    {"hyundai", "@@brand_hyundai@@"},
    {"stoughton", "@@brand_stoughton@@"},
    {"schwarzmuller", "@@brand_schwarzmuller@@"},
    {"kogel", "@@brand_kogel@@"},
    {"krone", "@@brand_krone@@"},
}};

// The settings that open_mod_workspace and finish_mod take for a trailer: defaults, log lines,
// category and message.
constexpr ModKind trailer_mod{
    .default_mod_name = "quill_trailer",
    .default_brand = "utility",
    .start_log = "[INFO] Starting Trailer Construction",
    .category = "trailer",
    .success_log = "[SUCCESS] Trailer mod generated at: ",
    .message = "Trailer mod generated with success",
};

}  // namespace

std::string trailer_dealer_brand(std::string_view brand_folder) {
  // brand_token gives back the folder itself when no truck brand matches, so any other result is a
  // truck brand's token.
  if (std::string truck = brand_token(brand_folder); truck != brand_folder) return truck;
  // Unlike brand_token, this search runs on the folder as given, with no lower-casing.
  for (const auto& [key, token] : trailer_brand_tokens) {
    if (brand_folder.find(key) != std::string_view::npos) return std::string(token);
  }
  return "scs";
}

std::expected<PackResult, std::string> generate_trailer_mod(
    const VehiclePreview& preview, std::string_view mod_name, std::string_view author,
    const std::filesystem::path& archive_path, std::optional<std::span<const unsigned char>> icon,
    std::string_view language, std::string_view game) {
  // brand_folder and unique_id below refer into the workspace, so they are used only before it is
  // moved into finish_mod.
  auto workspace = open_mod_workspace(trailer_mod, mod_name, preview.brand, archive_path);
  if (!workspace) return std::unexpected(workspace.error());
  const std::string& brand_folder = workspace->brand_folder;
  const std::string& unique_id = workspace->unique_id;
  const std::string dealer_brand = trailer_dealer_brand(brand_folder);

  workspace->log(join_text("[DEBUG] Creating directory structure for brand: ", brand_folder));
  const std::string owned_folder = join_text("def/vehicle/trailer_owned/", brand_folder);
  const std::string dealer_folder = join_text("def/vehicle/trailer_dealer/", brand_folder);
  if (auto made = workspace->create_folders(
          {owned_folder, dealer_folder, "def/vehicle/trailer_defs", "def/vehicle/trailer_desktop"});
      !made) {
    return std::unexpected(made.error());
  }

  // The offer goes to a file beside the brand's dealer folder: brand "krone" gives
  // "def/vehicle/trailer_dealer/krone.sii".
  const std::string offer =
      build_dealer_offer_sii("trailer_dealer_sortiment", dealer_brand, *workspace);
  workspace->log("[DEBUG] Writing trailer dealer offer file...");
  if (auto written = workspace->write(dealer_folder + ".sii", offer); !written) {
    return std::unexpected(written.error());
  }

  workspace->log("[DEBUG] Writing trailer_def (economy) file with unique global name...");
  const TrailerDefinitionFile definition =
      build_trailer_def_sii(preview.trailer_definition_block, unique_id);
  if (auto written = workspace->write(join_text("def/vehicle/trailer_defs/", unique_id, ".sii"),
                                      definition.text);
      !written) {
    return std::unexpected(written.error());
  }

  if (!preview.slave_trailers.empty()) {
    workspace->log(join_text("[DEBUG] Road-train detected: ", preview.slave_trailers.size(),
                             " additional trailer segment(s) chained via slave_trailer."));
  }
  workspace->log("[DEBUG] Writing trailer definition files (owned + dealer + desktop)...");
  // The same vehicle text goes to the owned, dealer and desktop folders, each time named by the
  // identifier plus ".sii".
  const std::string vehicle = build_trailer_sii(preview, definition.unit_name);
  for (const auto& path : {join_text(owned_folder, '/', unique_id, ".sii"),
                           join_text(dealer_folder, '/', unique_id, ".sii"),
                           join_text("def/vehicle/trailer_desktop/", unique_id, ".sii")}) {
    if (auto written = workspace->write(path, vehicle); !written) {
      return std::unexpected(written.error());
    }
  }

  // The reported count covers the first trailer's accessories only; those of the chained trailers
  // are not added.
  return finish_mod(trailer_mod, std::move(*workspace), author, archive_path, icon, language, game,
                    preview.accessories.size());
}

}  // namespace qh
