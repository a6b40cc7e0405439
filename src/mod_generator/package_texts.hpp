#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qh {

// The package name that the manifest gives a mod: "qh" and the clock's seconds without
// their first five digits.
[[nodiscard]] std::string package_name(std::uint64_t seconds);

// "manifest.sii": the mod_package unit that the game's mod manager reads. The author and the
// mod name are the user's own text: inside their quotes, '"', '\' and control characters
// are written as the game's byte escape "\x" with two lower-case hexadecimal digits.
[[nodiscard]] std::string build_manifest_sii(std::string_view package_name, std::string_view author,
                                             std::string_view category, std::string_view mod_name);

// "description.txt" in Spanish ("es"), Portuguese ("pt") or English (anything else), for
// American Truck Simulator ("ATS") or Euro Truck Simulator 2 (anything else).
[[nodiscard]] std::string build_description_txt(std::string_view language, std::string_view game,
                                                std::string_view author);

}  // namespace qh
