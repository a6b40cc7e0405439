/*
 * Serves the embedded page from a path-to-entry index built once in the constructor. A request
 * target is reduced to a path and expanded into four candidate keys tried in order. The first key
 * found in the index is decompressed and paired with a content type taken from its extension. Hash
 * sources put the global ones first, then those listed for one page.
 */
#include "shell/asset_provider.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "shell/page_codec.hpp"
#include "utils/hex.hpp"
#include "utils/text_join.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

// "%xx" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds check makes sure both hex digits exist: in "a%2" the '%' stays as text, while
    // "%41" becomes the byte 0x41.
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = hex_digit_value(text[i + 1]);
      const auto low = hex_digit_value(text[i + 2]);
      if (high && low) {
        bytes.push_back(static_cast<char>(*high * 16 + *low));
        // Skips the two digits just consumed; the loop's ++i then moves past the whole escape.
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

}  // namespace

AssetProvider::AssetProvider(PageAssets assets) : assets_(std::move(assets)) {
  for (std::size_t i = 0; i < assets_.assets.size(); ++i) {
    // A duplicate path keeps its first entry, since emplace does not replace an existing key.
    index_.emplace(assets_.assets[i].path, i);
  }
}

std::optional<std::vector<unsigned char>> AssetProvider::get(std::string_view path) const {
  const auto found = index_.find(path);
  if (found == index_.end()) return std::nullopt;
  return decompress_asset(assets_.assets[found->second].stored);
}

std::optional<ServedAsset> AssetProvider::serve(std::string_view request_target) const {
  for (std::string& key : asset_lookup_keys(request_target)) {
    // Candidates missing from the index are skipped, and the first one present decides the answer.
    if (!index_.contains(key)) continue;
    auto content = get(key);
    // A present entry whose content fails to decompress ends the search rather than falling
    // through to the next candidate.
    if (!content) return std::nullopt;
    const std::string_view type = content_type_for(key);
    return ServedAsset{
        .path = std::move(key), .content = std::move(*content), .content_type = type};
  }
  return std::nullopt;
}

std::vector<HashSource> AssetProvider::content_hashes(std::string_view page_path) const {
  // An unknown page path adds nothing, so the result is then only the global hashes.
  std::vector<HashSource> hashes = assets_.global_hashes;
  if (const auto page = assets_.page_hashes.find(std::string(page_path));
      page != assets_.page_hashes.end()) {
    hashes.insert(hashes.end(), page->second.begin(), page->second.end());
  }
  return hashes;
}

std::string asset_request_path(std::string_view request_target) {
  // Cuts at the first '?' or '#' before decoding, so "/a.js?v=2#top" becomes "/a.js" and an
  // encoded "%3F" stays part of the path.
  request_target = request_target.substr(0, request_target.find_first_of("?#"));
  std::string path = to_valid_utf8(percent_decode(request_target));
  // Only one slash goes at each end: "/docs/" becomes "docs", and "/" becomes empty and then
  // "index.html".
  if (path.ends_with('/')) path.pop_back();
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return path;
}

std::vector<std::string> asset_lookup_keys(std::string_view request_target) {
  const std::string path = asset_request_path(request_target);
  // For "/docs/" the keys are "/docs", "/docs.html", "/docs/index.html" and "/index.html", so an
  // unmatched path falls back to the root page when it exists.
  return {join_text("/", path), join_text("/", path, ".html"), join_text("/", path, "/index.html"),
          "/index.html"};
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  }};
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // The dot must come after the last slash, so "/v1.2/readme" has no extension; the comparison is
  // case-sensitive.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view extension = path.substr(dot);
    for (const auto& [known, type] : types) {
      if (known == extension) return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace qh
