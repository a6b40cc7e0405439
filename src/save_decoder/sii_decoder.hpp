#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/app_handle.hpp"
#include "save_decoder/decode_sii_file.hpp"
#include "sii_decrypt.h"
#include "utils/text_buffer.hpp"

namespace qh {

// The decoding library's exports as the program finds them in the loaded library: the types
// of the functions its header declares (DecryptAndDecodeMemory has DecodeMemory's).
using GetMemoryFormatExport = decltype(GetMemoryFormat);
using DecodeMemoryExport = decltype(DecodeMemory);

// The file name of the library in the application-data folder.
inline constexpr std::string_view sii_library_file_name = "SII_Decrypt.dll";

// Runs one decoding export: a size query, then the decoding into a buffer of that size.
// The text when both calls succeed and the output is UTF-8, else nothing.
[[nodiscard]] std::optional<TextBuffer> call_sii_decoder(DecodeMemoryExport* decode,
                                                         std::string_view input);

// decode_sii_file with the carried library given by the caller.
[[nodiscard]] std::expected<TextBuffer, DecodeFailure> decode_sii_file_with_library(
    const AppHandle& app, const std::filesystem::path& path,
    std::span<const unsigned char> carried_library);

}  // namespace qh
