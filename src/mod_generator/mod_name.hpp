#pragma once

#include <optional>
#include <string>
#include <string_view>

// The mod name becomes file names of the mod and of its archive: a name holding "/", "\"
// or a NUL character would lead them out of the mod folder, so it is refused. Gives the
// error text for such a name, nullopt for any other.
[[nodiscard]] std::optional<std::string> mod_name_error(std::string_view mod_name);
