#include "utils/sealed_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>

namespace qh {

std::expected<FileDescriptor, std::error_code> sealed_memory_file(const char* name,
                                                                  std::string_view content) {
  FileDescriptor file(::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!file.valid()) return std::unexpected(last_error());
  if (auto written = write_all(file.get(), content); !written) {
    return std::unexpected(written.error());
  }
  // Sealed against writing before anything can map it writable; the last seal forbids
  // lifting the others.
  constexpr int seals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
  if (::fcntl(file.get(), F_ADD_SEALS, seals) != 0) return std::unexpected(last_error());
  return file;
}

}  // namespace qh
