#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace qh {

// True while some mapping of this process comes from the file at that path.
inline bool is_mapped_in_process(const std::filesystem::path& file) {
  std::ifstream maps("/proc/self/maps");
  const std::string name = file.string();
  for (std::string line; std::getline(maps, line);) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace qh
