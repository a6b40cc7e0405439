/*
 * Tests AssetProvider over a PageAssets table whose entries hold compressed content. serve
 * resolves a request through percent-decoding, trimming and an ordered list of fallback keys
 * ending at /index.html. get looks up one exact path, and content_hashes joins the global hashes
 * with a page's own. Further tests check that compress_asset and decompress_asset round-trip, that
 * corrupt data is refused, and the quoted base64 SHA-256 source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/asset_provider.hpp"
#include "shell/page_codec.hpp"

namespace qh {

namespace {

// Views the text's bytes without copying, so the view is only valid while the text lives.
std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string text_of(const std::vector<unsigned char>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A small page: each entry's content is its own path, so the test sees which one answered.
class PageFixture {
 public:
  // Each entry's stored content is the compressed form of its own path. A decompressed reply
  // therefore names the entry that answered.
  explicit PageFixture(std::vector<std::string> paths) {
    for (const std::string& path : paths) m_stored.push_back(*compress_asset(bytes_of(path)));
    for (std::size_t i = 0; i < paths.size(); ++i) {
      m_assets.assets.push_back({.path = paths[i], .stored = m_stored[i]});
    }
  }
  PageAssets assets() const { return m_assets; }

 private:
  std::vector<std::vector<unsigned char>> m_stored;
  PageAssets m_assets;
};

TEST(PageAssets, RequestsFindTheirEntryThroughTheFallbacks) {
  const PageFixture page({"/index.html", "/assets/app.js", "/about.html", "/docs/index.html",
                          "/a b.css", "/\xC3\xA9t\xC3\xA9.png"});
  const AssetProvider provider(page.assets());
  struct Case {
    std::string_view request;
    std::string_view served;
    std::string_view type;
  };
  // A query or fragment is cut at the first ? or #, and one trailing slash is dropped. A bare name
  // tries .html and then /index.html, and any request matching nothing falls back to /index.html.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/assets/app.js?v=2#top", "/assets/app.js", "text/javascript"},
      {"/assets/app.js#top?v=2", "/assets/app.js", "text/javascript"},
      {"/assets/app.js/", "/assets/app.js", "text/javascript"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/a%20b.css", "/a b.css", "text/css"},
      {"/%C3%A9t%C3%A9.png", "/\xC3\xA9t\xC3\xA9.png", "image/png"},
      {"/ASSETS/APP.JS", "/index.html", "text/html"},   // case matters
      {"//assets/app.js", "/index.html", "text/html"},  // only one leading "/" is removed
      {"/assets/app.js//", "/index.html", "text/html"},
      {"/missing/page", "/index.html", "text/html"},
      {"?/assets/app.js", "/index.html", "text/html"},
      {"/%ff", "/index.html", "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const auto served = provider.serve(c.request);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->path, c.served);
    EXPECT_EQ(text_of(served->content), c.served);
    EXPECT_EQ(served->content_type, c.type);
  }
}

TEST(PageAssets, RequestPathsAreDecodedAndTrimmed) {
  EXPECT_EQ(asset_request_path("/%ff"), "\xEF\xBF\xBD");  // invalid UTF-8 replaced
  // One U+FFFD per maximal ill-formed part: a cut-off sequence is one, stray bytes one each.
  EXPECT_EQ(asset_request_path("/%E2%82(%F0%80"), "\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD");
  // Decoding happens before lookup, so %2F becomes a slash inside the path rather than a
  // separator. The one leading slash is removed.
  EXPECT_EQ(asset_request_path("/a%2Fb"), "a/b");
  // A % not followed by two hex digits is kept literally.
  EXPECT_EQ(asset_request_path("/100%"), "100%");  // no hex digits after "%"
  EXPECT_EQ(asset_request_path("/%zz%4"), "%zz%4");
  // The fragment is cut first, then the trailing slash left behind.
  EXPECT_EQ(asset_request_path("/x/#"), "x");
  // The keys for /docs in the order they are tried: exact, with .html, the folder index, then the
  // site index.
  EXPECT_EQ(asset_lookup_keys("/docs"),
            (std::vector<std::string>{"/docs", "/docs.html", "/docs/index.html", "/index.html"}));
}

TEST(PageAssets, GetIsExactAndAPageWithoutDocumentServesNothingElse) {
  const PageFixture page({"/assets/app.js"});
  const AssetProvider provider(page.assets());
  // get skips serve's trimming and fallbacks, so a path without the leading slash, or with a
  // query, finds nothing.
  EXPECT_EQ(text_of(*provider.get("/assets/app.js")), "/assets/app.js");
  EXPECT_FALSE(provider.get("assets/app.js").has_value());
  EXPECT_FALSE(provider.get("/assets/app.js?x").has_value());
  // With no /index.html in the table there is no fallback, so a missing path serves nothing.
  EXPECT_FALSE(provider.serve("/missing").has_value());
}

TEST(PageAssets, CorruptStoredContentIsNotServed) {
  const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x01};
  std::vector<unsigned char> stored = *compress_asset(bytes_of("<html></html>"));
  // Dropping the final byte and appending a zero byte turn valid output into two more corrupt
  // inputs.
  const std::vector<unsigned char> truncated(stored.begin(), stored.end() - 1);
  std::vector<unsigned char> trailing = stored;
  trailing.push_back(0);
  for (std::span<const unsigned char> bad :
       {std::span<const unsigned char>(garbage), std::span<const unsigned char>(truncated),
        std::span<const unsigned char>(trailing)}) {
    EXPECT_FALSE(decompress_asset(bad).has_value());
    PageAssets assets;
    assets.assets.push_back({.path = "/index.html", .stored = bad});
    // serve gives nothing rather than undecodable bytes, even on the index fallback.
    EXPECT_FALSE(AssetProvider(assets).serve("/").has_value());
  }
}

TEST(PageAssets, CompressionKeepsEveryByte) {
  std::string content;
  // The pattern is multiplication by 7919 modulo 251, over 200000 bytes. It cycles through every
  // value below 251 rather than repeating one byte.
  for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>((i * 7919) % 251));
  for (std::string_view sample :
       {std::string_view(), std::string_view("x"), std::string_view(content)}) {
    const auto stored = compress_asset(bytes_of(sample));
    ASSERT_TRUE(stored.has_value());
    const auto restored = decompress_asset(*stored);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(text_of(*restored), sample);
  }
}

TEST(PageAssets, ScriptHashSourceIsTheBase64Sha256InQuotes) {
  EXPECT_EQ(script_hash_source(bytes_of("")),
            "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(script_hash_source(bytes_of("abc")),
            "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // Eight characters of "'sha256-", 44 base64 characters for 32 bytes and a closing quote give 53.
  EXPECT_EQ(script_hash_source(bytes_of("console.log(1)")).size(), 53u);
}

TEST(PageAssets, ContentHashesAreTheGlobalOnesThenThePagesOwn) {
  PageAssets assets;
  assets.global_hashes.push_back({HashKind::script, "'sha256-global'"});
  assets.page_hashes["/index.html"] = {{HashKind::style, "'sha256-page'"}};
  const AssetProvider provider(assets);
  // Global hashes come first, then the page's own; a page with no entry of its own gets only the
  // global one.
  const auto for_index = provider.content_hashes("/index.html");
  ASSERT_EQ(for_index.size(), 2u);
  EXPECT_EQ(for_index[0].source, "'sha256-global'");
  EXPECT_EQ(for_index[1].kind, HashKind::style);
  EXPECT_EQ(provider.content_hashes("/other.html").size(), 1u);
}

}  // namespace

}  // namespace qh
