#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sii {

enum class StoredForm { text, encrypted, binary, three_nk, unknown };

// Tells the form from the first bytes. Text is "SiiNunit", after an optional UTF-8
// byte-order mark and white space; fewer than 4 bytes are always unknown.
[[nodiscard]] StoredForm detect_stored_form(std::span<const std::byte> bytes);

// The code GetMemoryFormat answers for a form.
[[nodiscard]] std::int32_t format_code(StoredForm form);

}  // namespace sii
