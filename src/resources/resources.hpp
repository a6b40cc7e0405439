#pragma once

#include <span>

// Read-only files carried inside the program. Each module that adds one declares it here.

// The decoding library (our sii_decrypt shared object), written to the application-data
// folder before a save is decoded.
[[nodiscard]] std::span<const unsigned char> sii_decrypt_library();
