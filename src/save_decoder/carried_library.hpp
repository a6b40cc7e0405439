#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "platform/app_handle.hpp"
#include "platform/dynamic_library.hpp"
#include "save_decoder/sii_decoder.hpp"

namespace qh {

// The decoding library loaded from the carried bytes, with the exports the program calls;
// unloaded when this value ends. A decoding export the library lacks is null.
struct LoadedSiiLibrary {
  DynamicLibrary library;
  GetMemoryFormatExport* get_memory_format = nullptr;
  DecodeMemoryExport* decrypt_and_decode = nullptr;
  DecodeMemoryExport* decode = nullptr;
};

// Places the carried library in the application-data folder (made when missing) and loads
// its sealed copy. Nothing when the folder or the file cannot be made, the copy does not load
// or it has no GetMemoryFormat; std::bad_alloc when the load ran out of memory.
[[nodiscard]] std::optional<LoadedSiiLibrary> load_sii_library(
    const AppHandle& app, std::span<const unsigned char> carried_library);

// Keeps the library file in the folder equal to the carried bytes: a missing file or one
// with any other content is replaced. False when it cannot be written, or when it keeps
// changing under the check.
[[nodiscard]] bool keep_carried_library(const std::filesystem::path& folder,
                                        std::span<const unsigned char> carried_library);

// The carried bytes in a sealed file in memory, the copy that is loaded: the library file in
// the folder can be rewritten in place by another process at any moment, even while it is
// mapped, and no check before the load can rule that out. Made once for each carried
// library and kept open for the life of the process; nothing when it cannot be made.
[[nodiscard]] std::optional<int> sealed_library_copy(
    std::span<const unsigned char> carried_library);

}  // namespace qh
