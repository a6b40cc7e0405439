#include "platform/dynamic_library.hpp"

#include <dlfcn.h>
#include <sys/mman.h>

#include <new>
#include <string>
#include <utility>

namespace qh {

namespace {

// Whether this process can still map `bytes` of memory: the loader's error gives no reason,
// and it fails to map a library where memory or address space has run out.
bool could_map(std::size_t bytes) {
  void* mapping =
      ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return false;
  ::munmap(mapping, bytes);
  return true;
}

// More than a library and the libraries it needs map, so that a load that failed with this
// much room left failed for the file's sake.
constexpr std::size_t loader_room_bytes = std::size_t{16} << 20;

}  // namespace

std::expected<DynamicLibrary, std::string> DynamicLibrary::open(const std::filesystem::path& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (!could_map(loader_room_bytes)) throw std::bad_alloc();
    const char* error = ::dlerror();
    return std::unexpected(std::string(error != nullptr ? error : "dlopen failed"));
  }
  return DynamicLibrary(handle);
}

std::expected<DynamicLibrary, std::string> DynamicLibrary::open_file(int descriptor) {
  // Opening the descriptor's entry in /proc opens the file it holds, not a name.
  return open("/proc/self/fd/" + std::to_string(descriptor));
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() { close(); }

void* DynamicLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

void DynamicLibrary::close() {
  if (handle_ != nullptr) ::dlclose(std::exchange(handle_, nullptr));
}

}  // namespace qh
