#include "save_decoder/sii_decoder.hpp"

#include <cstring>
#include <system_error>

#include "platform/dynamic_library.hpp"
#include "platform/known_folders.hpp"
#include "save_decoder/carried_library.hpp"
#include "save_decoder/utf8_check.hpp"
#include "utils/files.hpp"

namespace qh {

namespace {

const std::uint8_t* input_bytes(std::string_view input) {
  return reinterpret_cast<const std::uint8_t*>(input.data());
}

// The library takes a 32-bit length: longer inputs are cut to the low 32 bits.
std::uint32_t input_size(std::string_view input) {
  return static_cast<std::uint32_t>(input.size());
}

}  // namespace

std::optional<std::string> call_sii_decoder(DecodeMemoryExport* decode, std::string_view input) {
  std::uint32_t size = 0;
  if (decode(input_bytes(input), input_size(input), nullptr, &size) != 0 || size == 0) {
    return std::nullopt;
  }
  // The buffer is not zero-filled first: the library writes every byte of it on success, and
  // a fill would fault in each page of a large text on this thread before the library writes
  // it on several. A failed decoding gives nothing, whatever the buffer then holds; bytes past
  // what a successful call reports as written are zero, as in a zero-filled buffer.
  std::int32_t status = -1;
  std::string output;
  output.resize_and_overwrite(size, [&](char* buffer, std::size_t length) {
    std::uint32_t written = size;
    status = decode(input_bytes(input), input_size(input), reinterpret_cast<std::uint8_t*>(buffer),
                    &written);
    if (status == 0 && written < length) std::memset(buffer + written, 0, length - written);
    return length;
  });
  if (status != 0) return std::nullopt;
  if (!is_valid_utf8_text(output)) return std::nullopt;
  return output;
}

std::optional<std::string> decode_sii_file_with_library(
    const AppHandle& app, const std::filesystem::path& path,
    std::span<const unsigned char> carried_library) {
  auto input = read_whole_file(path);
  if (!input) return std::nullopt;
  const auto folder = app_data_dir(app);
  if (!folder) return std::nullopt;
  if (!ensure_folder(*folder)) return std::nullopt;
  // Declared before the library, so closed only after it is unloaded.
  const auto library_file = open_carried_library(*folder, carried_library);
  if (!library_file) return std::nullopt;

  // Loaded for this one file only; unloaded on every way out. Loaded from the checked
  // descriptor, not by name: another instance may replace the file in the meantime.
  const auto library = DynamicLibrary::open_file(library_file->get());
  if (!library) return std::nullopt;
  auto* get_memory_format = library->function<GetMemoryFormatExport>("GetMemoryFormat");
  if (get_memory_format == nullptr) return std::nullopt;

  const char* export_name = nullptr;
  switch (get_memory_format(input_bytes(*input), input_size(*input))) {
    case SII_DECRYPT_FORMAT_TEXT:
      if (!is_valid_utf8_text(*input)) return std::nullopt;
      return std::move(*input);
    case SII_DECRYPT_FORMAT_ENCRYPTED:
      export_name = "DecryptAndDecodeMemory";
      break;
    case SII_DECRYPT_FORMAT_ENCODED:
      export_name = "DecodeMemory";
      break;
    default:
      return std::nullopt;
  }
  auto* decode = library->function<DecodeMemoryExport>(export_name);
  if (decode == nullptr) return std::nullopt;
  return call_sii_decoder(decode, *input);
}

}  // namespace qh
