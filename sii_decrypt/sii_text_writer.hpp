#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "parallel/byte_blocks.hpp"

namespace sii {

// The value spellings of SII text, written into a sink (see text_sinks.hpp).

namespace text_detail {

inline constexpr char hex_digits[] = "0123456789abcdef";

constexpr std::array<bool, 256> make_bare_table() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  return table;
}
inline constexpr auto bare_byte = make_bare_table();

constexpr std::array<bool, 256> make_escaped_table() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c > 0x7E || c == '"' || c == '\\';
  return table;
}
inline constexpr auto escaped_byte = make_escaped_table();

// The eight lowercase hex digits of `value`, most significant first, as the bytes of a word
// in memory order: each nibble is spread to a byte of its own, and the bytes of ten and more
// are moved from after '9' to 'a'.
constexpr std::uint64_t hex_of_u32(std::uint32_t value) {
  std::uint64_t nibbles = value;
  nibbles = ((nibbles & 0xFFFF'0000u) << 16) | (nibbles & 0xFFFFu);
  nibbles = ((nibbles & 0x0000'FF00'0000'FF00u) << 8) | (nibbles & 0x0000'00FF'0000'00FFu);
  nibbles = ((nibbles & 0x00F0'00F0'00F0'00F0u) << 4) | (nibbles & 0x000F'000F'000F'000Fu);
  const std::uint64_t letters = ((nibbles + 0x0606'0606'0606'0606u) >> 4) & 0x0101'0101'0101'0101u;
  const std::uint64_t digits = nibbles + 0x3030'3030'3030'3030u + letters * ('a' - '9' - 1);
  if constexpr (std::endian::native == std::endian::little) return std::byteswap(digits);
  return digits;
}
static_assert(std::bit_cast<std::array<char, 8>>(hex_of_u32(0x0123'abcdu)) ==
              std::array{'0', '1', '2', '3', 'a', 'b', 'c', 'd'});

}  // namespace text_detail

template <typename Integer>
[[nodiscard]] constexpr std::size_t decimal_length(Integer value) {
  std::size_t length = 1;
  using Unsigned = std::make_unsigned_t<Integer>;
  Unsigned magnitude = static_cast<Unsigned>(value);
  if constexpr (std::is_signed_v<Integer>) {
    if (value < 0) {
      ++length;
      magnitude = static_cast<Unsigned>(Unsigned{0} - magnitude);
    }
  }
  while (magnitude >= 10) {
    magnitude /= 10;
    ++length;
  }
  return length;
}

template <typename Sink, typename Integer>
void write_integer(Sink& out, Integer value) {
  if constexpr (Sink::skips_values) {
    return;
  } else if constexpr (Sink::measures_only) {
    out.skip(decimal_length(value));
  } else {
    out.template put<24>([value](char* at) { return std::to_chars(at, at + 24, value).ptr; });
  }
}

// Integral finite values below ten million as decimal integers, everything else (-0, NaN,
// infinities included) as '&' and the eight hex digits of the IEEE-754 bits.
template <typename Sink>
void write_float(Sink& out, float value) {
  if constexpr (Sink::skips_values) return;
  constexpr float integral_limit = 10'000'000.0f;
  // Below the limit the conversion to int32 is exact for integral values and defined for all.
  if (std::fabs(value) < integral_limit) {
    const auto integral = static_cast<std::int32_t>(value);
    if (static_cast<float>(integral) == value && !(integral == 0 && std::signbit(value))) {
      write_integer(out, integral);
      return;
    }
  }
  if constexpr (Sink::measures_only) {
    out.skip(9);
  } else {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    out.template put<9>([bits](char* at) {
      *at = '&';
      const std::uint64_t digits = text_detail::hex_of_u32(bits);
      std::memcpy(at + 1, &digits, sizeof digits);
      return at + 9;
    });
  }
}

namespace text_detail {

// A byte that a bare string cannot hold: any but [0-9A-Za-z_]. A letter of either case with
// bit 5 set is a lowercase letter.
struct NotBareByte {
  static qh::ByteMask block(qh::ByteBlock bytes) {
    const qh::ByteBlock lowercase = bytes | 0x20;
    return ~((static_cast<qh::ByteBlock>(bytes - '0') < 10) |
             (static_cast<qh::ByteBlock>(lowercase - 'a') < 26) | (bytes == '_'));
  }
  static bool byte(unsigned char byte) { return !bare_byte[byte]; }
};

// A byte written as \xNN.
struct EscapedByte {
  static qh::ByteMask block(qh::ByteBlock bytes) {
    return (bytes < 0x20) | (bytes > 0x7E) | (bytes == '"') | (bytes == '\\');
  }
  static bool byte(unsigned char byte) { return escaped_byte[byte]; }
};

}  // namespace text_detail

// Bare when non-empty and made only of [0-9A-Za-z_]; otherwise quoted, with every byte
// outside 0x20-0x7E and the bytes '"' and '\' written as \xNN. A bare byte never needs
// escaping, so the search for escapes goes on from the first byte that is not bare; both
// searches look at 16 bytes at a time.
template <typename Sink>
void write_string(Sink& out, std::string_view value) {
  if constexpr (Sink::skips_values) return;
  const char* const bytes = value.data();
  const std::size_t size = value.size();
  std::size_t at = qh::find_in_blocks<text_detail::NotBareByte>(value, 0);
  if (at == size && size != 0) {
    out.append(value);
    return;
  }
  out.append('"');
  std::size_t plain_start = 0;
  while ((at = qh::find_in_blocks<text_detail::EscapedByte>(value, at)) < size) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    out.append(value.substr(plain_start, at - plain_start));
    const char escape[4] = {'\\', 'x', text_detail::hex_digits[byte >> 4],
                            text_detail::hex_digits[byte & 0xF]};
    out.append(std::string_view(escape, sizeof escape));
    plain_start = ++at;
  }
  out.append(value.substr(plain_start));
  out.append('"');
}

// A nameless id: "_nameless." and the value in 16-bit groups, most significant first,
// leading zero groups dropped, the first group without leading zeros, the others as four
// hex digits.
template <typename Sink>
void write_nameless_id(Sink& out, std::uint64_t value) {
  if constexpr (Sink::skips_values) return;
  constexpr std::string_view prefix = "_nameless.";
  // The hex digits of the value, at least one, in groups of four from the right.
  const int digits = std::max(1, (static_cast<int>(std::bit_width(value)) + 3) / 4);
  const int groups_after_first = (digits - 1) / 4;
  if constexpr (Sink::measures_only) {
    out.skip(prefix.size() + static_cast<std::size_t>(digits + groups_after_first));
  } else {
    out.template put<30>([=](char* at) {
      std::memcpy(at, prefix.data(), prefix.size());
      at += prefix.size();
      const auto first = static_cast<unsigned>(value >> (16 * groups_after_first));
      for (int shift = 4 * (digits - 1 - 4 * groups_after_first); shift >= 0; shift -= 4) {
        *at++ = text_detail::hex_digits[(first >> shift) & 0xF];
      }
      for (int group = groups_after_first - 1; group >= 0; --group) {
        const auto bits = static_cast<unsigned>(value >> (16 * group));
        at[0] = '.';
        at[1] = text_detail::hex_digits[(bits >> 12) & 0xF];
        at[2] = text_detail::hex_digits[(bits >> 8) & 0xF];
        at[3] = text_detail::hex_digits[(bits >> 4) & 0xF];
        at[4] = text_detail::hex_digits[bits & 0xF];
        at += 5;
      }
      return at;
    });
  }
}

// The most characters a token has. A u64 can carry a thirteenth base-38 digit; no token does.
inline constexpr int max_token_length = 12;

// Decodes a base-38 token into `chars` (room for `max_token_length`); answers the length, or
// -1 when a digit 0 or a thirteenth digit makes it invalid.
[[nodiscard]] int decode_token(std::uint64_t value, char* chars);

}  // namespace sii
