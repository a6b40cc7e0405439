#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <type_traits>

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
  if constexpr (Sink::measures_only) {
    out.skip(decimal_length(value));
  } else {
    out.template put<24>([value](char* at) { return std::to_chars(at, at + 24, value).ptr; });
  }
}

// Integral finite values below ten million as decimal integers, everything else (-0, NaN,
// infinities included) as '&' and the eight hex digits of the IEEE-754 bits.
template <typename Sink>
void write_float(Sink& out, float value) {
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
      *at++ = '&';
      for (int shift = 28; shift >= 0; shift -= 4)
        *at++ = text_detail::hex_digits[(bits >> shift) & 0xF];
      return at;
    });
  }
}

// Bare when non-empty and made only of [0-9A-Za-z_]; otherwise quoted, with every byte
// outside 0x20-0x7E and the bytes '"' and '\' written as \xNN.
template <typename Sink>
void write_string(Sink& out, std::string_view value) {
  bool bare = !value.empty();
  for (const char c : value) {
    if (!text_detail::bare_byte[static_cast<unsigned char>(c)]) {
      bare = false;
      break;
    }
  }
  if (bare) {
    out.append(value);
    return;
  }
  out.append('"');
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') continue;
    out.append(value.substr(plain_start, i - plain_start));
    const char escape[4] = {'\\', 'x', text_detail::hex_digits[byte >> 4],
                            text_detail::hex_digits[byte & 0xF]};
    out.append(std::string_view(escape, sizeof escape));
    plain_start = i + 1;
  }
  out.append(value.substr(plain_start));
  out.append('"');
}

// A nameless id: "_nameless." and the value in 16-bit groups, most significant first,
// leading zero groups dropped, the first group without leading zeros, the others as four
// hex digits.
template <typename Sink>
void write_nameless_id(Sink& out, std::uint64_t value) {
  constexpr std::string_view prefix = "_nameless.";
  int group = 3;
  while (group > 0 && ((value >> (16 * group)) & 0xFFFF) == 0) --group;
  const auto first = static_cast<unsigned>((value >> (16 * group)) & 0xFFFF);
  int first_shift = 12;
  while (first_shift > 0 && (first >> first_shift) == 0) first_shift -= 4;
  if constexpr (Sink::measures_only) {
    out.skip(prefix.size() + static_cast<std::size_t>(first_shift / 4 + 1) +
             5 * static_cast<std::size_t>(group));
  } else {
    out.template put<30>([=](char* at) {
      for (const char c : prefix) *at++ = c;
      for (int shift = first_shift; shift >= 0; shift -= 4) {
        *at++ = text_detail::hex_digits[(first >> shift) & 0xF];
      }
      for (int g = group - 1; g >= 0; --g) {
        const auto bits = static_cast<unsigned>((value >> (16 * g)) & 0xFFFF);
        *at++ = '.';
        for (int shift = 12; shift >= 0; shift -= 4)
          *at++ = text_detail::hex_digits[(bits >> shift) & 0xF];
      }
      return at;
    });
  }
}

// Decodes a base-38 token into `chars` (room for 12); answers the length, or -1 when a
// digit 0 or a thirteenth digit makes it invalid.
[[nodiscard]] int decode_token(std::uint64_t value, char* chars);

}  // namespace sii
