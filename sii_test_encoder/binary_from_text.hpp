#pragma once

// Test-only converter of SII text into the binary form ("BSII", version 2), for making
// large binary saves out of generated text.

#include <string_view>

#include "sii_encoder.hpp"

namespace sii_test {

// A binary file that the decoder writes back as `text`: the same units, ids and fields in the
// same order, each value in the decoder's own spelling (fractions as '&' and hex, quoted bare
// words unquoted). Every value's type is inferred from its spelling, and each new pair of a
// class and its list of field types gets a structure of its own. Throws
// std::invalid_argument naming the line of anything it cannot map so that it comes back the
// same.
[[nodiscard]] Bytes binary_from_text(std::string_view text);

}  // namespace sii_test
