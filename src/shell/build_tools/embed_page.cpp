// embed_page PAGE_DIR OUTPUT_CPP
//
// Writes the built page folder as constant data: every file Brotli-compressed under its
// path relative to the folder ("/" separators, leading "/"), and for every script the
// hash source of its uncompressed content. A missing folder gives an empty page.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "generated_source.hpp"
#include "shell/page_codec.hpp"

namespace qh {

namespace {

namespace fs = std::filesystem;

bool is_script(const fs::path& path) {
  return path.extension() == ".js" || path.extension() == ".mjs";
}

}  // namespace

int embed_page(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_page PAGE_DIR OUTPUT\n";
    return 1;
  }
  const fs::path root = argv[1];
  std::vector<fs::path> files;
  std::error_code error;
  if (fs::is_directory(root, error)) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  } else {
    std::cerr << "embed_page: no page folder at " << root.string() << "; embedding an empty page\n";
  }
  std::ranges::sort(files);

  std::string data = "namespace {\n";
  std::string table;
  std::string hashes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(files[i], std::ios::binary);
    const std::vector<unsigned char> content((std::istreambuf_iterator<char>(in)), {});
    if (!in && !in.eof()) {
      std::cerr << "embed_page: cannot read " << files[i].string() << '\n';
      return 1;
    }
    const auto stored = compress_asset(content);
    if (!stored) {
      std::cerr << "embed_page: cannot compress " << files[i].string() << '\n';
      return 1;
    }
    const std::string path = '/' + files[i].lexically_relative(root).generic_string();
    const std::string name = "asset_" + std::to_string(i);
    data += "alignas(16) constexpr unsigned char " + name + "[] = {\n" + cpp_byte_list(*stored) +
            "};\n";
    table += "  page.assets.push_back({" + cpp_string_literal(path) + ", {" + name + ", " +
             std::to_string(stored->size()) + "}});\n";
    if (is_script(files[i])) {
      hashes += "  page.global_hashes.push_back({HashKind::script, " +
                cpp_string_literal(script_hash_source(content)) + "});\n";
    }
  }
  data += "}  // namespace\n\n";

  const std::string code =
      "// Generated from the built page by embed_page; do not edit.\n"
      "#include \"shell/embedded_page.hpp\"\n\nnamespace qh {\n\n" +
      data + "PageAssets embedded_page_assets() {\n  PageAssets page;\n" + table + hashes +
      "  return page;\n}\n\n}  // namespace qh\n";
  if (!write_source_file(argv[2], code)) {
    std::cerr << "embed_page: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qh

int main(int argc, char** argv) { return qh::embed_page(argc, argv); }
