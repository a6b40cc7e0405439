/*
 * Combines the generated configuration, package details, window icon and access rules with a
 * provider over the given page assets into one context.
 */
#include "shell/app_context.hpp"

#include "shell/app_context_data.hpp"

namespace qh {

AppContext build_app_context(const PageAssets& assets) {
  return AppContext{
      .configuration = generated_app_configuration(),
      .package = generated_package_details(),
      .default_window_icon = generated_window_icon(),
      .assets = AssetProvider(assets),
      .access = generated_access_control(),
  };
}

}  // namespace qh
