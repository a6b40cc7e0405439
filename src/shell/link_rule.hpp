#pragma once

#include <string_view>

// The rule an address must pass before the opener hands it to the system: it starts with
// "mailto:", "tel:", "http://" or "https://" (case-sensitive), then one or more word
// characters, then at least one more character.
[[nodiscard]] bool link_rule_allows(std::string_view address);
