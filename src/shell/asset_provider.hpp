#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_assets.hpp"

namespace qh {

// The embedded page served to the window: a request's target read as a path, the table keys
// it is looked up under, and the file's decompressed content with its content type.

struct ServedAsset {
  std::string path;  // the table path that answered the request
  std::vector<unsigned char> content;
  std::string_view content_type;
};

// Answers the window shell's questions about the embedded page. Read-only after
// construction, so any thread may use it.
class AssetProvider {
 public:
  explicit AssetProvider(PageAssets assets);

  // The decompressed content of the entry with exactly this path.
  [[nodiscard]] std::optional<std::vector<unsigned char>> get(std::string_view path) const;

  // A request on the page's origin ("/assets/a.js?v=2#top"), with the fallbacks of
  // asset_lookup_keys. Nothing when no candidate exists or its content is corrupt.
  [[nodiscard]] std::optional<ServedAsset> serve(std::string_view request_target) const;

  // The global hash sources followed by those of this page.
  [[nodiscard]] std::vector<HashSource> content_hashes(std::string_view page_path) const;

  [[nodiscard]] const PageAssets& assets() const { return assets_; }

 private:
  PageAssets assets_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

// The request's path without query and fragment, percent-decoded (invalid UTF-8 replaced
// by U+FFFD), with one trailing and then one leading "/" removed; "index.html" when empty.
[[nodiscard]] std::string asset_request_path(std::string_view request_target);

// The table keys tried for a request, in order: the path, the path + ".html",
// the path + "/index.html", then "/index.html".
[[nodiscard]] std::vector<std::string> asset_lookup_keys(std::string_view request_target);

// The content type sent for a table path, by its extension.
[[nodiscard]] std::string_view content_type_for(std::string_view path);

}  // namespace qh
