#pragma once

#include <string_view>

namespace qh {

// is_valid_utf8 for a decoded text, which can run to hundreds of megabytes: a large one is
// checked in parts on several threads.
[[nodiscard]] bool is_valid_utf8_text(std::string_view text);

}  // namespace qh
