#include "save_decoder/sii_decoder.hpp"

#include <cstring>
#include <new>
#include <system_error>

#include "save_decoder/carried_library.hpp"
#include "save_decoder/decoded_text_memo.hpp"
#include "utils/files.hpp"
#include "utils/utf8_check.hpp"

namespace qh {

namespace {

const std::uint8_t* input_bytes(std::string_view input) {
  return reinterpret_cast<const std::uint8_t*>(input.data());
}

// The library takes a 32-bit length: longer inputs are cut to the low 32 bits.
std::uint32_t input_size(std::string_view input) {
  return static_cast<std::uint32_t>(input.size());
}

// A library that ran out of memory has not found the file bad: the command answers that
// there is not enough memory, as for any allocation of its own that fails.
std::int32_t unless_out_of_memory(std::int32_t status) {
  if (status == SII_DECRYPT_STATUS_OUT_OF_MEMORY) throw std::bad_alloc();
  return status;
}

}  // namespace

std::optional<TextBuffer> call_sii_decoder(DecodeMemoryExport* decode, std::string_view input) {
  std::uint32_t size = 0;
  if (unless_out_of_memory(decode(input_bytes(input), input_size(input), nullptr, &size)) != 0 ||
      size == 0) {
    return std::nullopt;
  }
  // The buffer is not zero-filled first: the library writes every byte of it on success, and
  // a fill would fault in each page of a large text on this thread before the library writes
  // it on several. A failed decoding gives nothing, whatever the buffer then holds; bytes past
  // what a successful call reports as written are zero, as in a zero-filled buffer.
  TextBuffer output(size);
  std::uint32_t written = size;
  const std::int32_t status =
      unless_out_of_memory(decode(input_bytes(input), input_size(input),
                                  reinterpret_cast<std::uint8_t*>(output.data()), &written));
  if (status != 0) return std::nullopt;
  if (written < size) std::memset(output.data() + written, 0, size - written);
  if (!is_valid_utf8_text(output)) return std::nullopt;
  return output;
}

std::expected<TextBuffer, DecodeFailure> decode_sii_file_with_library(
    const AppHandle& app, const std::filesystem::path& path,
    std::span<const unsigned char> carried_library) {
  const auto no_text = std::unexpected(DecodeFailure::no_text);
  auto input = read_whole_file(path);
  if (!input) {
    if (input.error() == file_changed_while_read()) {
      return std::unexpected(DecodeFailure::file_kept_changing);
    }
    return no_text;
  }
  // The same bytes as the last large file decoded: its text, without the library.
  if (auto kept = reuse_decoded_text(*input)) return std::move(*kept);
  // Loaded for this one file only; unloaded on every way out.
  const auto library = load_sii_library(app, carried_library);
  if (!library) return no_text;

  DecodeMemoryExport* decode = nullptr;
  switch (library->get_memory_format(input_bytes(*input), input_size(*input))) {
    case SII_DECRYPT_FORMAT_TEXT:
      if (!is_valid_utf8_text(*input)) return no_text;
      return std::move(*input);
    case SII_DECRYPT_FORMAT_ENCRYPTED:
      decode = library->decrypt_and_decode;
      break;
    case SII_DECRYPT_FORMAT_ENCODED:
      decode = library->decode;
      break;
    default:
      return no_text;
  }
  if (decode == nullptr) return no_text;
  auto text = call_sii_decoder(decode, *input);
  if (!text) return no_text;
  remember_decoded_text(std::move(*input), *text);
  return std::move(*text);
}

}  // namespace qh
