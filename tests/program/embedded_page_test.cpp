/*
 * Checks the page built into the program against its asset provider. Every embedded file must be
 * served under its own path, and the root must serve the same bytes as /index.html. Each script
 * needs a matching script hash among the page-wide hashes. The test skips when nothing was
 * embedded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shell/asset_provider.hpp"
#include "shell/embedded_page.hpp"
#include "shell/page_codec.hpp"

namespace qh {

namespace {

// Copies the bytes into a string so the document can be searched for asset paths.
std::string text_of(const std::vector<unsigned char>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(EmbeddedPage, EveryFileIsServedAndEveryScriptHasItsHashSource) {
  const PageAssets page = embedded_page_assets();
  if (page.assets.empty()) GTEST_SKIP() << "no built page was embedded";
  const AssetProvider provider(page);
  const auto document = provider.get("/index.html");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(provider.serve("/")->content, *document);

  std::size_t scripts = 0;
  for (const PageAsset& asset : page.assets) {
    SCOPED_TRACE(asset.path);
    ASSERT_TRUE(asset.path.starts_with('/'));
    const auto served = provider.serve(asset.path);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->path, asset.path);
    if (asset.path.ends_with(".js")) {
      ++scripts;
      EXPECT_EQ(served->content_type, "text/javascript");
      const std::string source = script_hash_source(served->content);
      EXPECT_EQ(source.size(), 53u);
      EXPECT_TRUE(std::ranges::any_of(page.global_hashes, [&](const HashSource& hash) {
        return hash.kind == HashKind::script && hash.source == source;
      }));
    }
    // The document names its script and stylesheet by their table paths.
    if (asset.path.ends_with(".js") || asset.path.ends_with(".css")) {
      EXPECT_NE(text_of(*document).find(asset.path), std::string::npos);
    }
  }
  EXPECT_GE(scripts, 1u);
  // With the per-script search above, this leaves no global hash that is not a script's, and page
  // hashes stay empty.
  EXPECT_EQ(page.global_hashes.size(), scripts);
  EXPECT_TRUE(page.page_hashes.empty());
}

}  // namespace

}  // namespace qh
