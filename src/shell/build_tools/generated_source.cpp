/*
 * Replaces a file with generated source text and reports whether the write and flush succeeded.
 */
#include "generated_source.hpp"

#include <fstream>

namespace qh {

bool write_source_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace qh
