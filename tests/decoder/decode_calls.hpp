#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sii_decrypt.h"
#include "sii_encoder.hpp"

namespace sii_test {

using DecodeExport = std::int32_t (*)(const std::uint8_t*, std::uint32_t, std::uint8_t*,
                                      std::uint32_t*);

struct DecodeResult {
  std::int32_t status = -1;
  std::string text;
};

// Calls an export the way the program does: a size query, then the call with a buffer.
inline DecodeResult decode_with(DecodeExport decode, const Bytes& input) {
  std::uint32_t size = 0;
  const auto input_size = static_cast<std::uint32_t>(input.size());
  DecodeResult result;
  result.status = decode(input.data(), input_size, nullptr, &size);
  if (result.status != 0) return result;
  result.text.assign(size, '\0');
  result.status =
      decode(input.data(), input_size, reinterpret_cast<std::uint8_t*>(result.text.data()), &size);
  if (size != result.text.size()) result.status = -2;  // the two calls disagree on the size
  return result;
}

inline Bytes read_fixture(const std::string& relative) {
  std::ifstream in(std::filesystem::path(QH_FIXTURES_DIR) / relative, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sii_test
