#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>

#include "utils/files.hpp"

namespace qh {

// A temporary folder holding a game folder with the save slots of profile "bench" and the
// application-data folder the program uses (XDG_DATA_HOME points into it), removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qh-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::filesystem::create_directories(root_ / "data");
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  [[nodiscard]] std::filesystem::path game_dir() const { return root_ / "game"; }
  [[nodiscard]] std::filesystem::path save_path(std::string_view save_id) const {
    return game_dir() / "profiles" / "bench" / "save" / save_id / "game.sii";
  }
  void write_save(std::string_view save_id, std::string_view content) const {
    std::filesystem::create_directories(save_path(save_id).parent_path());
    write(save_path(save_id), content);
  }
  // A file of its own beside the game folder; its path.
  [[nodiscard]] std::filesystem::path write_file(std::string_view name,
                                                 std::string_view content) const {
    write(root_ / name, content);
    return root_ / name;
  }

 private:
  static void write(const std::filesystem::path& path, std::string_view content) {
    if (!write_file_replacing(path, content)) std::abort();
  }
  std::filesystem::path root_;
};

}  // namespace qh
