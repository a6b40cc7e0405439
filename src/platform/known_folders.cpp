#include "platform/known_folders.hpp"

#include <cstdlib>

namespace qh {

std::expected<std::filesystem::path, std::string> user_data_home() {
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return std::filesystem::path(xdg);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return std::unexpected(
      std::string("the user's data folder is unknown: neither XDG_DATA_HOME nor HOME is set"));
}

std::expected<std::filesystem::path, std::string> app_data_dir(const AppHandle& app) {
  auto home = user_data_home();
  if (!home) return std::unexpected(home.error());
  return *home / app.identifier;
}

}  // namespace qh
