/*
 * Stores the settings record as one JSON file in the app's data folder. get_settings returns the
 * defaults when there is no folder, the file cannot be read, the text is not UTF-8 or the
 * deserializer rejects it. save_settings returns each failure as text.
 */
#include "commands/settings/settings_commands.hpp"

#include "platform/known_folders.hpp"
#include "utils/files.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {
constexpr const char* settings_file_name = "settings.json";
}

AppSettings get_settings(const AppHandle& app) {
  const auto folder = app_data_dir(app);
  if (!folder) return default_app_settings();
  const auto text = read_whole_file(*folder / settings_file_name);
  // Text that is not valid UTF-8 is turned away before deserializing.
  if (!text || !is_valid_utf8(*text)) return default_app_settings();
  auto settings = deserialize_app_settings(*text);
  if (!settings) return default_app_settings();
  return *settings;
}

std::expected<void, std::string> save_settings(const AppHandle& app, const AppSettings& settings) {
  const auto folder = app_data_dir(app);
  if (!folder) return std::unexpected(folder.error());
  // The folder has to exist before the file can be written in it.
  if (auto made = ensure_folder_unless_present(*folder); !made) {
    return std::unexpected(os_error_text(made.error()));
  }
  std::string text;
  text.reserve(128);
  serialize_app_settings(settings, text);
  if (auto written = write_file_replacing(*folder / settings_file_name, text); !written) {
    return std::unexpected(os_error_text(written.error()));
  }
  return {};
}

}  // namespace qh
