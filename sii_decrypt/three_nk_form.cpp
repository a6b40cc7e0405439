/*
 * Decodes a "3nK" file. The text is the body after a 6-byte header, and each body byte is XORed
 * with an entry of a 256-entry key table. The table is built at compile time from each index by
 * shifts and XORs.
 */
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

Decoded<std::size_t> three_nk_text_size(std::span<const std::byte> file) {
  ByteReader reader(file);
  if (const auto header = reader.read_bytes(header_size); !header) {
    return std::unexpected(header.error());
  }
  return reader.remaining();
}

void write_three_nk_text(std::span<const std::byte> file, std::span<std::byte> out) {
  // This reads header byte 5 without a check, so three_nk_text_size must have succeeded first.
  const auto seed = static_cast<std::uint8_t>(file[5]);
  const auto body = file.subspan(header_size);
  for (std::size_t i = 0; i < body.size() && i < out.size(); ++i) {
    // The uint8_t cast wraps the index, so with seed 250 and i = 10 the entry used is 4.
    out[i] = body[i] ^ static_cast<std::byte>(key_table[static_cast<std::uint8_t>(seed + i)]);
  }
}

}  // namespace sii
