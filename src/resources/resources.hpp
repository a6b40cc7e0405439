#pragma once

#include <span>

// Read-only files carried inside the program. Each module that adds one declares it here.

// The mod icon for American Truck Simulator, and the one for every other game.
std::span<const unsigned char> ats_mod_icon();
std::span<const unsigned char> ets2_mod_icon();
