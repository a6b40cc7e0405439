#include "three_nk_form.hpp"

#include <array>
#include <cstdint>

#include "byte_reader.hpp"

namespace sii {
namespace {

constexpr std::size_t header_size = 6;

constexpr std::array<std::uint8_t, 256> make_key_table() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned k = 0; k < table.size(); ++k) {
    table[k] = static_cast<std::uint8_t>(((((k << 2) ^ k ^ 0xFF) << 3) ^ k) & 0xFF);
  }
  return table;
}
constexpr auto key_table = make_key_table();

}  // namespace

Decoded<void> decode_three_nk_form(std::span<const std::byte> file, ChunkedText& out) {
  ByteReader reader(file);
  const auto header = reader.read_bytes(header_size);
  if (!header) return std::unexpected(header.error());
  const auto seed = static_cast<std::uint8_t>((*header)[5]);
  const auto body = *reader.read_bytes(reader.remaining());

  std::array<char, 4096> block;
  std::size_t index = 0;
  while (index < body.size()) {
    const std::size_t part = std::min(block.size(), body.size() - index);
    for (std::size_t i = 0; i < part; ++i, ++index) {
      const auto key = key_table[static_cast<std::uint8_t>(seed + index)];
      block[i] = static_cast<char>(static_cast<std::uint8_t>(body[index]) ^ key);
    }
    out.append(std::string_view(block.data(), part));
  }
  if (out.overflowed()) return decode_failure(DecodeErrorKind::too_large, "text too large");
  return {};
}

}  // namespace sii
