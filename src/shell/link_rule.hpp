#pragma once

#include <string_view>

namespace qh {

// The rule an address must pass before the opener hands it to the system: it starts with
// "mailto:", "tel:", "http://" or "https://" (case-sensitive), then one or more word
// characters (in the Unicode sense of regex.hpp), then at least one more character. An address
// that holds a NUL byte or is not UTF-8 never passes.
[[nodiscard]] bool link_rule_allows(std::string_view address);

}  // namespace qh
