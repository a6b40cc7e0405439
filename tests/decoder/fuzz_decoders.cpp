// libFuzzer target: both decoding exports, called as the program calls them (size query,
// then a buffer of that size), on any input.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sii_decrypt.h"

namespace {

using DecodeExport = int32_t (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t*);

void decode_twice(DecodeExport decode, const uint8_t* data, uint32_t size) {
  uint32_t needed = 0;
  if (decode(data, size, nullptr, &needed) != 0 || needed == 0) return;
  std::vector<uint8_t> text(needed);
  decode(data, size, text.data(), &needed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto input_size = static_cast<uint32_t>(size);
  GetMemoryFormat(data, input_size);
  decode_twice(DecryptAndDecodeMemory, data, input_size);
  decode_twice(DecodeMemory, data, input_size);
  return 0;
}
