#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qh {

// What a successful mod generation reports.
struct PackResult {
  bool success = true;
  std::string message;
  std::vector<std::string> logs;
  std::uint64_t accessories_count = 0;
  std::string output_path;
};

}  // namespace qh
