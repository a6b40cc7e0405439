/*
 * Turns an input file into SII text in two calls. A prepare call detects the stored form, decrypts
 * and inflates an encrypted file, then measures the text size and keeps any binary layout.
 * write_prepared_text then fills an output of that size, from the prepared payload or from the
 * caller's input. An encrypted file whose payload is already text keeps only its compressed bytes,
 * which are inflated straight into the output.
 */
#include "decode_pipeline.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "binary_form.hpp"
#include "encrypted_form.hpp"
#include "limits.hpp"
#include "three_nk_form.hpp"

namespace sii {
namespace {

// Enough of a payload to tell SII text (after any byte-order mark and white space) from
// the other forms.
constexpr std::size_t text_head_bytes = 4096;

// The cap grows with the input: binary_size times max_text_per_binary_byte plus
// text_allowance_bytes, never above max_text_bytes.
std::size_t text_limit_for_binary(std::size_t binary_size) {
  return std::min(max_text_bytes, binary_size * max_text_per_binary_byte + text_allowance_bytes);
}

// `allow_text` is set for the payload of an encrypted file, which may be SII text as it
// stands; an unencrypted input of that form needs no decoding call.
struct MeasuredText {
  StoredForm form;
  std::size_t text_size;
  BinaryLayoutPtr layout;
};

// Text is accepted as its own size only when allow_text is set; otherwise it falls to the
// wrong_form branch. The too_large check applies to every accepted form.
Decoded<MeasuredText> measure_text(std::span<const std::byte> source, bool allow_text) {
  const StoredForm form = detect_stored_form(source);
  std::size_t text_size = 0;
  BinaryLayoutPtr layout;
  if (form == StoredForm::text && allow_text) {
    text_size = source.size();
  } else if (form == StoredForm::binary) {
    auto measured = measure_binary_form(source, text_limit_for_binary(source.size()));
    if (!measured) return std::unexpected(measured.error());
    text_size = measured->text_size;
    layout = std::move(measured->layout);
  } else if (form == StoredForm::three_nk) {
    const auto size = three_nk_text_size(source);
    if (!size) return std::unexpected(size.error());
    text_size = *size;
  } else {
    return decode_failure(DecodeErrorKind::wrong_form, "not a form this call decodes");
  }
  if (text_size > max_text_bytes) {
    return decode_failure(DecodeErrorKind::too_large, "text too large");
  }
  return MeasuredText{form, text_size, std::move(layout)};
}

}  // namespace

// Fails with wrong_form before any decryption unless the file is detected as encrypted.
Decoded<PreparedText> prepare_encrypted_file(std::span<const std::byte> file) {
  if (detect_stored_form(file) != StoredForm::encrypted) {
    return decode_failure(DecodeErrorKind::wrong_form, "not an encrypted file");
  }
  auto decrypted = decrypt_encrypted_form(file);
  if (!decrypted) return std::unexpected(decrypted.error());
  // Only the first text_head_bytes, or the whole payload if smaller, are inflated to tell text
  // from the other forms.
  std::array<std::byte, text_head_bytes> head;
  const auto head_read =
      inflate_head(decrypted->compressed.span(),
                   std::span(head).first(std::min(head.size(), decrypted->payload_size)));
  if (detect_stored_form(head_read) == StoredForm::text) {
    // A text payload is never inflated here. Its text size is payload_size, and the compressed
    // bytes are kept for the write step.
    return PreparedText{
        StoredForm::text,        ByteBuffer(), std::move(decrypted->compressed), true,
        decrypted->payload_size, nullptr};
  }
  ByteBuffer payload(decrypted->payload_size);
  if (auto inflated = inflate_payload(decrypted->compressed.span(), payload.span()); !inflated) {
    return std::unexpected(inflated.error());
  }
  decrypted->compressed = ByteBuffer();  // not needed while the text is measured
  auto measured = measure_text(payload.span(), true);
  if (!measured) return std::unexpected(measured.error());
  return PreparedText{measured->form, std::move(payload),  ByteBuffer(),
                      true,           measured->text_size, std::move(measured->layout)};
}

// Text input is refused here too, since measure_text is called with allow_text unset.
Decoded<PreparedText> prepare_unencrypted_file(std::span<const std::byte> file) {
  const StoredForm form = detect_stored_form(file);
  if (form != StoredForm::binary && form != StoredForm::three_nk) {
    return decode_failure(DecodeErrorKind::wrong_form, "not a binary or 3nK file");
  }
  auto measured = measure_text(file, false);
  if (!measured) return std::unexpected(measured.error());
  return PreparedText{measured->form, ByteBuffer(),        ByteBuffer(),
                      false,          measured->text_size, std::move(measured->layout)};
}

Decoded<void> write_prepared_text(PreparedText& prepared, std::span<const std::byte> input,
                                  std::span<std::byte> out) {
  // Without a payload, `input` must hold the same bytes that were measured, because the layout and
  // text size describe them.
  const auto source = prepared.from_payload ? prepared.payload.span() : input;
  switch (prepared.form) {
    case StoredForm::text:
      if (prepared.compressed.size() != 0) {
        return inflate_payload(prepared.compressed.span(), out);
      }
      // Copies text as it stands; min keeps the copy inside both spans.
      std::memcpy(out.data(), source.data(), std::min(out.size(), source.size()));
      return {};
    case StoredForm::three_nk:
      write_three_nk_text(source, out);
      return {};
    case StoredForm::binary:
      // The payload is ours: each stretch of it goes back once its text is written. The
      // caller's input is never touched.
      return write_binary_form(source, *prepared.layout, out,
                               [&](std::size_t begin, std::size_t end) {
                                 if (prepared.from_payload) prepared.payload.discard(begin, end);
                               });
    case StoredForm::encrypted:
    case StoredForm::unknown:
      break;
  }
  // Reached only for encrypted or unknown forms, which neither prepare function returns.
  return decode_failure(DecodeErrorKind::internal, "nothing to write");
}

}  // namespace sii
