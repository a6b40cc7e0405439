#include "binary_form.hpp"

namespace sii {

Decoded<void> render_binary_form(std::span<const std::byte>, ChunkedText&) {
  return decode_failure(DecodeErrorKind::wrong_form, "binary form not supported yet");
}

}  // namespace sii
