#pragma once

#include <span>

namespace qh {

// Read-only files carried inside the program. Each module that adds one declares it here.

// The mod icon for American Truck Simulator, and the one for every other game.
std::span<const unsigned char> ats_mod_icon();
std::span<const unsigned char> ets2_mod_icon();

// The decoding library (our sii_decrypt shared object), written to the application-data
// folder before a save is decoded.
[[nodiscard]] std::span<const unsigned char> sii_decrypt_library();

}  // namespace qh
