#include "sii_text_writer.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace sii {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr std::string_view token_alphabet = "0123456789abcdefghijklmnopqrstuvwxyz_";
constexpr std::uint64_t token_base = 38;
constexpr int token_max_length = 12;
constexpr float integral_float_limit = 10'000'000.0f;

constexpr std::array<bool, 256> make_bare_table() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  return table;
}
constexpr auto bare_byte = make_bare_table();

template <typename Integer>
void write_integer(ChunkedText& out, Integer value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace

void write_float(ChunkedText& out, float value) {
  if (std::fabs(value) < integral_float_limit && value == std::trunc(value) &&
      !(value == 0.0f && std::signbit(value))) {
    write_integer(out, static_cast<std::int32_t>(value));
    return;
  }
  const auto bits = std::bit_cast<std::uint32_t>(value);
  char text[9];
  text[0] = '&';
  for (int i = 0; i < 8; ++i) text[1 + i] = hex_digits[(bits >> (28 - 4 * i)) & 0xF];
  out.append(std::string_view(text, sizeof text));
}

void write_signed(ChunkedText& out, std::int64_t value) { write_integer(out, value); }
void write_unsigned(ChunkedText& out, std::uint64_t value) { write_integer(out, value); }

void write_string(ChunkedText& out, std::string_view value) {
  bool bare = !value.empty();
  for (const char c : value) {
    if (!bare_byte[static_cast<unsigned char>(c)]) {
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
    const char escape[4] = {'\\', 'x', hex_digits[byte >> 4], hex_digits[byte & 0xF]};
    out.append(std::string_view(escape, sizeof escape));
    plain_start = i + 1;
  }
  out.append(value.substr(plain_start));
  out.append('"');
}

void write_nameless_id(ChunkedText& out, std::uint64_t value) {
  out.append(std::string_view("_nameless."));
  int group = 3;
  while (group > 0 && ((value >> (16 * group)) & 0xFFFF) == 0) --group;
  char text[4 * 5];
  std::size_t length = 0;
  bool first = true;
  for (; group >= 0; --group) {
    const auto bits = static_cast<unsigned>((value >> (16 * group)) & 0xFFFF);
    if (!first) text[length++] = '.';
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (bits >> shift) & 0xF;
      if (first && digit == 0 && shift != 0 && (bits >> shift) == 0) continue;
      text[length++] = hex_digits[digit];
    }
    first = false;
  }
  out.append(std::string_view(text, length));
}

int decode_token(std::uint64_t value, char* chars) {
  int length = 0;
  while (value != 0) {
    if (length == token_max_length) return -1;
    const auto digit = static_cast<std::size_t>(value % token_base);
    if (digit == 0) return -1;
    chars[length++] = token_alphabet[digit - 1];
    value /= token_base;
  }
  return length;
}

}  // namespace sii
