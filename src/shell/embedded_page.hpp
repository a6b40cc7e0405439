#pragma once

#include "shell/page_assets.hpp"

namespace qh {

// The page folder embedded by the build (generated code; only in the desktop program).
[[nodiscard]] PageAssets embedded_page_assets();

}  // namespace qh
