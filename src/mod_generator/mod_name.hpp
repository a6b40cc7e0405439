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

}  // namespace qh
