#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

namespace qh {

// The built page as the program carries it: every file of the page folder, compressed,
// under its path ("/" separators, leading "/"), and the hash sources of its scripts.

enum class HashKind { script, style };

struct HashSource {
  HashKind kind = HashKind::script;
  std::string source;  // for instance "'sha256-…'"
};

struct PageAsset {
  std::string path;
  std::span<const unsigned char> stored;  // compressed content (see page_codec.hpp)
};

struct PageAssets {
  std::vector<PageAsset> assets;
  std::vector<HashSource> global_hashes;
  std::map<std::string, std::vector<HashSource>> page_hashes;  // by page path
};

}  // namespace qh
