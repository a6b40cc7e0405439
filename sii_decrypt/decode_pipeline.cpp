#include "decode_pipeline.hpp"

#include <algorithm>

#include "binary_form.hpp"
#include "encrypted_form.hpp"
#include "limits.hpp"
#include "stored_form.hpp"
#include "three_nk_form.hpp"

namespace sii {
namespace {

std::size_t text_limit_for_binary(std::size_t binary_size) {
  return std::min(max_text_bytes, binary_size * max_text_per_binary_byte + text_allowance_bytes);
}

// Forms that need no decryption; `allow_text` is set for the payload of an encrypted file,
// which may be SII text as it stands.
Decoded<ChunkedText> decode_inner(std::span<const std::byte> bytes, bool allow_text) {
  const StoredForm form = detect_stored_form(bytes);
  if (form == StoredForm::text && allow_text) {
    ChunkedText text(max_text_bytes);
    text.append(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (text.overflowed()) return decode_failure(DecodeErrorKind::too_large, "text too large");
    return text;
  }
  if (form == StoredForm::binary) {
    ChunkedText text(text_limit_for_binary(bytes.size()));
    if (auto rendered = render_binary_form(bytes, text); !rendered) {
      return std::unexpected(rendered.error());
    }
    return text;
  }
  if (form == StoredForm::three_nk) {
    ChunkedText text(max_text_bytes);
    if (auto decoded = decode_three_nk_form(bytes, text); !decoded) {
      return std::unexpected(decoded.error());
    }
    return text;
  }
  return decode_failure(DecodeErrorKind::wrong_form, "not a form this call decodes");
}

}  // namespace

Decoded<ChunkedText> decode_encrypted_file(std::span<const std::byte> file) {
  if (detect_stored_form(file) != StoredForm::encrypted) {
    return decode_failure(DecodeErrorKind::wrong_form, "not an encrypted file");
  }
  const auto payload = decrypt_encrypted_form(file);
  if (!payload) return std::unexpected(payload.error());
  return decode_inner(payload->span(), true);
}

Decoded<ChunkedText> decode_unencrypted_file(std::span<const std::byte> file) {
  return decode_inner(file, false);
}

}  // namespace sii
