#include "save_decoder/carried_library.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/known_folders.hpp"
#include "save_decoder/sii_decoder.hpp"
#include "utils/files.hpp"
#include "utils/sealed_file.hpp"

namespace qh {

namespace {

// Each check after a rewrite fails only when another process replaced the file in between,
// which an instance of another version sharing the folder does once per decode at most.
constexpr int most_checks = 3;

// True when the open file is a regular file whose bytes are exactly `content`. Compared a
// piece at a time: the library is read at every decode, and a copy of it would be a fresh
// buffer of a few megabytes each time.
bool holds_exactly(const FileDescriptor& file, std::string_view content) {
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) != content.size()) {
    return false;
  }
  std::vector<char> piece(std::size_t{64} << 10);
  std::size_t compared = 0;
  while (compared < content.size()) {
    const std::size_t wanted = std::min(piece.size(), content.size() - compared);
    const ssize_t got = ::pread(file.get(), piece.data(), wanted, static_cast<off_t>(compared));
    if (got < 0 && errno == EINTR) continue;
    // A file cut short meanwhile ends early.
    if (got <= 0) return false;
    if (std::memcmp(piece.data(), content.data() + compared, static_cast<std::size_t>(got)) != 0) {
      return false;
    }
    compared += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<LoadedSiiLibrary> load_sii_library(const AppHandle& app,
                                                 std::span<const unsigned char> carried_library) {
  const auto folder = app_data_dir(app);
  if (!folder) return std::nullopt;
  if (!ensure_folder(*folder)) return std::nullopt;
  // The folder's file is kept equal to the carried bytes, but the copy loaded is one that no
  // other process can change.
  if (!keep_carried_library(*folder, carried_library)) return std::nullopt;
  const auto loaded_copy = sealed_library_copy(carried_library);
  if (!loaded_copy) return std::nullopt;
  auto library = DynamicLibrary::open_file(*loaded_copy);
  if (!library) return std::nullopt;
  auto* get_memory_format = library->function<GetMemoryFormatExport>("GetMemoryFormat");
  if (get_memory_format == nullptr) return std::nullopt;
  auto* decrypt_and_decode = library->function<DecodeMemoryExport>("DecryptAndDecodeMemory");
  auto* decode = library->function<DecodeMemoryExport>("DecodeMemory");
  return LoadedSiiLibrary{.library = std::move(*library),
                          .get_memory_format = get_memory_format,
                          .decrypt_and_decode = decrypt_and_decode,
                          .decode = decode};
}

bool keep_carried_library(const std::filesystem::path& folder,
                          std::span<const unsigned char> carried_library) {
  const auto path = folder / sii_library_file_name;
  const std::string_view carried(reinterpret_cast<const char*>(carried_library.data()),
                                 carried_library.size());
  for (int check = 0; check < most_checks; ++check) {
    // The whole content is compared: a size check alone would keep a stale library after an
    // upgrade, or whatever another program put there.
    if (auto file = open_for_reading(path); file && holds_exactly(*file, carried)) return true;
    // Replaced by rename, never truncated in place: a process that still maps the old file
    // keeps its pages intact.
    if (!write_file_replacing(path, carried)) return false;
  }
  return false;
}

std::optional<int> sealed_library_copy(std::span<const unsigned char> carried_library) {
  struct Copy {
    const unsigned char* carried;
    std::size_t size;
    FileDescriptor file;
  };
  static std::mutex guard;
  static std::vector<Copy> copies;
  const std::lock_guard lock(guard);
  for (const Copy& copy : copies) {
    if (copy.carried == carried_library.data() && copy.size == carried_library.size()) {
      return copy.file.get();
    }
  }
  auto file =
      sealed_memory_file(sii_library_file_name.data(),
                         std::string_view(reinterpret_cast<const char*>(carried_library.data()),
                                          carried_library.size()));
  if (!file) return std::nullopt;
  return copies.emplace_back(Copy{carried_library.data(), carried_library.size(), std::move(*file)})
      .file.get();
}

}  // namespace qh
