#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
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

// The positions of a text that a scan looks for, told by their byte in two forms that must
// agree: `block(bytes)` sets lane i where `byte(bytes[i])` holds. The scans below take the
// block form while 16 bytes are left, and the byte form for the text's last few. A class
// keeps its two forms side by side; tests/unit/byte_blocks_test.cpp holds each class's forms
// to each other in every lane.
template <class Class>
concept ByteClass = requires(ByteBlock block, unsigned char byte) {
  { Class::block(block) } -> std::same_as<ByteMask>;
  { Class::byte(byte) } -> std::same_as<bool>;
};

// The same for positions told by their byte and the one after it, which a position must have:
// `block(bytes, next)` takes the block at a position and the block one byte on.
template <class Class>
concept BytePairClass = requires(ByteBlock block, unsigned char byte) {
  { Class::block(block, block) } -> std::same_as<ByteMask>;
  { Class::byte(byte, byte) } -> std::same_as<bool>;
};

namespace byte_blocks_detail {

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

// How many bytes from a position its class reads.
template <class Class>
inline constexpr std::size_t reach = BytePairClass<Class> ? 2 : 1;

template <class Class>
[[gnu::always_inline]] inline ByteMask block_at(const char* at) {
  if constexpr (BytePairClass<Class>) {
    return Class::block(load_byte_block(at), load_byte_block(at + 1));
  } else {
    return Class::block(load_byte_block(at));
  }
}

template <class Class>
[[gnu::always_inline]] inline bool byte_at(const char* at) {
  if constexpr (BytePairClass<Class>) {
    return Class::byte(static_cast<unsigned char>(at[0]), static_cast<unsigned char>(at[1]));
  } else {
    return Class::byte(static_cast<unsigned char>(*at));
  }
}

// The scan itself: calls `found(at)` for the positions of the class in [from, to), ascending,
// until it returns true, and returns that position (else `to`).
template <class Class, class Found>
[[gnu::always_inline]] inline std::size_t scan(std::string_view text, std::size_t from,
                                               std::size_t to, Found&& found) {
  constexpr std::size_t width = sizeof(ByteBlock);
  // The positions that can be looked at end here: before `to`, and with all their bytes in
  // the text.
  const std::size_t end =
      text.size() < reach<Class> ? 0 : std::min(to, text.size() - (reach<Class> - 1));
  std::size_t at = from;
  for (; at + width <= end; at += width) {
    for (unsigned lanes = lane_bits(block_at<Class>(text.data() + at)); lanes != 0;
         lanes &= lanes - 1) {
      const std::size_t position = at + static_cast<std::size_t>(std::countr_zero(lanes));
      if (found(position)) return position;
    }
  }
  for (; at < end; ++at) {
    if (byte_at<Class>(text.data() + at) && found(at)) return at;
  }
  return to;
}

}  // namespace byte_blocks_detail

// The first position at or after `from` whose byte is of the class; the text's size when
// none is.
template <ByteClass Class>
[[nodiscard, gnu::always_inline]] inline std::size_t find_in_blocks(std::string_view text,
                                                                    std::size_t from) {
  return byte_blocks_detail::scan<Class>(text, from, text.size(), [](std::size_t) { return true; });
}

// Calls `found(at)` for every position of the class in [from, to), ascending (`to` at most the
// text's size); a pair's position needs the byte after it.
template <class Class, class Found>
requires ByteClass<Class> || BytePairClass<Class>
[[gnu::always_inline]] inline void for_each_in_blocks(std::string_view text, std::size_t from,
                                                      std::size_t to, Found&& found) {
  byte_blocks_detail::scan<Class>(text, from, to, [&](std::size_t at) {
    found(at);
    return false;
  });
}

// How many bytes of the text are of the class, counted in the lanes of a block as they go.
template <ByteClass Class>
[[nodiscard]] std::size_t count_in_blocks(std::string_view text) {
  constexpr std::size_t width = sizeof(ByteBlock);
  std::size_t count = 0;
  std::size_t at = 0;
  while (text.size() - at >= width) {
    // A set lane is -1: a lane's count stays below 256, added up after 255 blocks at most.
    ByteBlock counts = {};
    for (int round = 0; round < 255 && text.size() - at >= width; ++round, at += width) {
      counts -= reinterpret_cast<ByteBlock>(Class::block(load_byte_block(text.data() + at)));
    }
    for (std::size_t lane = 0; lane < width; ++lane) count += counts[lane];
  }
  for (; at < text.size(); ++at) count += Class::byte(static_cast<unsigned char>(text[at])) ? 1 : 0;
  return count;
}

}  // namespace qh
