#pragma once

#include <cstdint>
#include <expected>

namespace sii {

// Why a decode failed. The numeric value is the status the exports answer (0 is success).
enum class DecodeErrorKind : std::int32_t {
  wrong_form = 1,         // the input is not a form this call decodes
  truncated = 2,          // a read ran past the end of the data
  corrupt = 3,            // a value, type, structure or token that cannot be right
  too_large = 4,          // a size above our caps
  decryption_failed = 5,  // AES setup failed or the padding is wrong
  inflate_failed = 6,     // broken zlib stream or a length other than the size field
  output_too_small = 7,   // the caller's buffer cannot hold the text
  bad_arguments = 8,      // null pointers where data is needed
  internal = 9,           // an unexpected exception
  out_of_memory = 10,     // an allocation failed: nothing is known of the input
};

struct DecodeError {
  DecodeErrorKind kind;
  const char* message;  // static text, so errors stay cheap to pass around
};

template <typename T>
using Decoded = std::expected<T, DecodeError>;

[[nodiscard]] inline std::unexpected<DecodeError> decode_failure(DecodeErrorKind kind,
                                                                 const char* message) {
  return std::unexpected(DecodeError{kind, message});
}

}  // namespace sii
