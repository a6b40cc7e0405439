/*
 * Decodes a file with the library bytes that sii_decrypt_library gives, passing all of the work to
 * decode_sii_file_with_library.
 */
#include "save_decoder/decode_sii_file.hpp"

#include "resources/resources.hpp"
#include "save_decoder/sii_decoder.hpp"

namespace qh {

std::expected<TextBuffer, DecodeFailure> decode_sii_file(const AppHandle& app,
                                                         const std::filesystem::path& path) {
  return decode_sii_file_with_library(app, path, sii_decrypt_library());
}

}  // namespace qh
