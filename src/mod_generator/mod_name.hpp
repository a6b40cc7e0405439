#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qh {

// The mod name becomes file names of the mod and of its archive, the dealer's include line
// and the manifest's display name. A name holding "/", "\" or a NUL character would lead
// the files out of the mod folder; one holding a double quote or another control character
// would break the include line and the file names. Gives the error text for such a name,
// nullopt for any other.
[[nodiscard]] std::optional<std::string> mod_name_error(std::string_view mod_name);

// The vehicle's brand names the dealer file and the brand folder, and the dealer's include
// line names that folder. A brand of blanks alone names no file (the folder drops every
// blank); a "\" becomes a folder separator in the archive while the include keeps it; a double
// quote or a control character breaks the include line. Gives the error text, naming the
// brand, for such a brand, nullopt for any other. An empty brand is none: the generator puts
// its default brand in its place.
[[nodiscard]] std::optional<std::string> brand_error(std::string_view brand);

}  // namespace qh
