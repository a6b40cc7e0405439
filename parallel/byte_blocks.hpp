#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qh {

// Sixteen bytes of text at a time, compared with the compiler's vector extensions: a
// comparison of two blocks gives a mask with every lane that holds all bits set.
using ByteBlock = unsigned char __attribute__((vector_size(16)));
using ByteMask = signed char __attribute__((vector_size(16)));

// The 16 bytes that start at `at`, which the caller has checked to lie inside the text.
inline ByteBlock load_byte_block(const char* at) {
  ByteBlock block;
  std::memcpy(&block, at, sizeof block);
  return block;
}

// Bit i set when lane i of a comparison's result is set.
inline unsigned lane_bits(ByteMask mask) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
#else
  unsigned bits = 0;
  for (unsigned lane = 0; lane < sizeof mask; ++lane) bits |= (mask[lane] != 0 ? 1u : 0u) << lane;
  return bits;
#endif
}

}  // namespace qh
