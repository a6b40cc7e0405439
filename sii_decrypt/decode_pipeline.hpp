#pragma once

#include <cstddef>
#include <span>

#include "binary_form.hpp"
#include "byte_buffer.hpp"
#include "decode_error.hpp"
#include "stored_form.hpp"

namespace sii {

// An input checked with the size of its text known. The text is made from the decrypted
// payload of an encrypted input, else from the input itself. A payload of SII text is the
// text as it stands: it stays compressed until the text is written, and is then inflated
// straight into the caller's buffer, which is also where its stream is checked to its end.
struct PreparedText {
  StoredForm form;        // of the bytes the text is made from: text, binary or 3nK
  ByteBuffer payload;     // the inflated payload; empty for an unencrypted input
  ByteBuffer compressed;  // the text payload still to inflate; empty for any other
  bool from_payload;
  std::size_t text_size;
  BinaryLayoutPtr layout;  // for binary text only
};

// What DecryptAndDecodeMemory does: an "ScsC" file whose payload is SII text, binary or 3nK.
[[nodiscard]] Decoded<PreparedText> prepare_encrypted_file(std::span<const std::byte> file);

// What DecodeMemory does: a "BSII" or "3nK" file.
[[nodiscard]] Decoded<PreparedText> prepare_unencrypted_file(std::span<const std::byte> file);

// Writes the text into `out`, which holds exactly `prepared.text_size` bytes; `input` is
// the same input (same content) that was prepared. The payload is given back to the system
// as it is read: `prepared` serves one write only.
[[nodiscard]] Decoded<void> write_prepared_text(PreparedText& prepared,
                                                std::span<const std::byte> input,
                                                std::span<std::byte> out);

}  // namespace sii
