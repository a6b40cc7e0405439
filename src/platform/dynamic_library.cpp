#include "platform/dynamic_library.hpp"

#include <dlfcn.h>

#include <string>
#include <utility>

namespace qh {

std::expected<DynamicLibrary, std::string> DynamicLibrary::open(const std::filesystem::path& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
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
