#pragma once

#include <string>
#include <string_view>

namespace qh {

// A generated save text in the forms the games store a save in, as the decoder reads them.
struct StoredForms {
  std::string encrypted_binary;  // binary inside encryption, the game's default
  std::string decoded_text;      // what the decoder makes of it: the same save as text
  std::string encrypted_text;    // that text inside encryption, as an info.sii is stored
};

// Converts `text` into the binary form and decodes that back, so that the text form and the
// encrypted ones hold the same save in the decoder's spelling.
[[nodiscard]] StoredForms stored_forms_of(std::string_view text);

}  // namespace qh
