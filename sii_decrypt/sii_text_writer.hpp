#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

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

template <typename Sink, typename Integer>
void write_integer(Sink& out, Integer value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Integral finite values below ten million as decimal integers, everything else (-0, NaN,
// infinities included) as '&' and the eight hex digits of the IEEE-754 bits.
template <typename Sink>
void write_float(Sink& out, float value) {
  constexpr float integral_limit = 10'000'000.0f;
  if (std::fabs(value) < integral_limit && value == std::trunc(value) &&
      !(value == 0.0f && std::signbit(value))) {
    write_integer(out, static_cast<std::int32_t>(value));
    return;
  }
  const auto bits = std::bit_cast<std::uint32_t>(value);
  char text[9];
  text[0] = '&';
  for (int i = 0; i < 8; ++i) text[1 + i] = text_detail::hex_digits[(bits >> (28 - 4 * i)) & 0xF];
  out.append(std::string_view(text, sizeof text));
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
  char text[32] = "_nameless.";
  std::size_t length = 10;
  int group = 3;
  while (group > 0 && ((value >> (16 * group)) & 0xFFFF) == 0) --group;
  const auto first = static_cast<unsigned>((value >> (16 * group)) & 0xFFFF);
  int shift = 12;
  while (shift > 0 && (first >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) text[length++] = text_detail::hex_digits[(first >> shift) & 0xF];
  for (--group; group >= 0; --group) {
    const auto bits = static_cast<unsigned>((value >> (16 * group)) & 0xFFFF);
    text[length++] = '.';
    for (shift = 12; shift >= 0; shift -= 4) {
      text[length++] = text_detail::hex_digits[(bits >> shift) & 0xF];
    }
  }
  out.append(std::string_view(text, length));
}

// Decodes a base-38 token into `chars` (room for 12); answers the length, or -1 when a
// digit 0 or a thirteenth digit makes it invalid.
[[nodiscard]] int decode_token(std::uint64_t value, char* chars);

}  // namespace sii
