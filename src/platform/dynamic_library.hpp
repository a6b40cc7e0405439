#pragma once

#include <bit>
#include <expected>
#include <filesystem>
#include <string>
#include <type_traits>

namespace qh {

// A shared object loaded for the life of this value and unloaded again when it ends.
class DynamicLibrary {
 public:
  // Loads the file with every symbol bound at once and none shared with other libraries.
  // The error is the loader's own text; std::bad_alloc when it failed where the process has
  // no memory left to map.
  [[nodiscard]] static std::expected<DynamicLibrary, std::string> open(
      const std::filesystem::path& path);

  // `open` of the very file that the descriptor is open on, whatever its name denotes by now.
  [[nodiscard]] static std::expected<DynamicLibrary, std::string> open_file(int descriptor);

  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  // The exported function of that name, typed as the caller expects it, or null.
  template <class Function>
  requires std::is_function_v<Function>
  [[nodiscard]] Function* function(const char* name) const {
    return std::bit_cast<Function*>(symbol(name));
  }

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  [[nodiscard]] void* symbol(const char* name) const;
  void close();

  void* handle_ = nullptr;
};

}  // namespace qh
