#pragma once

#include "shell/app_context.hpp"

namespace qh {

// Construction code generated at build time from config/, the shell's host permissions
// and the icons (build_tools/generate_context.cpp).
[[nodiscard]] AppConfiguration generated_app_configuration();
[[nodiscard]] PackageDetails generated_package_details();
[[nodiscard]] WindowIcon generated_window_icon();
[[nodiscard]] AccessControl generated_access_control();

}  // namespace qh
