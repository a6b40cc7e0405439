#pragma once

#include <cstddef>
#include <string>

namespace qh {

// JSON text nested `levels` deep: arrays in arrays, or objects holding the next under "a".
inline std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}
inline std::string nested_objects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
  text += "null";
  text.append(levels, '}');
  return text;
}

}  // namespace qh
