#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/access_control.hpp"
#include "shell/asset_provider.hpp"
#include "shell/page_assets.hpp"

namespace qh {

// Everything the window shell must know before it opens the application. Built once at
// start-up from constants generated out of config/ and the embedded page; never changed.

struct AppIdentity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct WindowConfig {
  std::string label;
  std::string page;  // a page of the embedded assets
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
};

struct BuildConfig {
  std::string page_dir;  // the built page folder, relative to config/
  std::string dev_url;   // the development server a development build loads the page from
};

struct AppConfiguration {
  AppIdentity identity;
  std::vector<WindowConfig> windows;
  BuildConfig build;
  std::vector<std::string> bundle_icons;
};

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
};

struct PackageDetails {
  std::string name;
  std::string version_text;
  SemanticVersion version;
  std::string authors;
  std::string description;
};

// 8-bit RGBA pixels, rows from the top.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const unsigned char> rgba;
};

struct AppContext {
  AppConfiguration configuration;
  PackageDetails package;
  WindowIcon default_window_icon;
  AssetProvider assets;
  AccessControl access;
};

// Assembles the context; the provider keeps a copy of `assets`.
[[nodiscard]] AppContext build_app_context(const PageAssets& assets);

}  // namespace qh
