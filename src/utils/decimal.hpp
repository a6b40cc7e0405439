#pragma once

#include <cstdint>
#include <string_view>

namespace qh {

// The text read as an unsigned decimal number of ASCII digits only; 0 when it does not read
// as one (empty, another character, or too large for the type).
[[nodiscard]] std::uint64_t read_u64_or_zero(std::string_view digits);
[[nodiscard]] std::uint32_t read_u32_or_zero(std::string_view digits);

}  // namespace qh
