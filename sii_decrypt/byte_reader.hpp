#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>

#include "decode_error.hpp"

namespace sii {

static_assert(std::endian::native == std::endian::little,
              "the stored forms are little-endian and are read by copying bytes");

// Reads little-endian values from a byte span; every read goes through read_bytes, which
// refuses to run past the end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

  [[nodiscard]] std::size_t remaining() const { return m_bytes.size() - m_offset; }
  [[nodiscard]] std::size_t offset() const { return m_offset; }
  [[nodiscard]] bool at_end() const { return m_offset == m_bytes.size(); }

  [[nodiscard]] Decoded<std::span<const std::byte>> read_bytes(std::size_t count) {
    if (count > remaining()) {
      return decode_failure(DecodeErrorKind::truncated, "data ends inside a value");
    }
    const auto bytes = m_bytes.subspan(m_offset, count);
    m_offset += count;
    return bytes;
  }

  template <typename T>
  requires std::is_trivially_copyable_v<T>
  [[nodiscard]] Decoded<T> read_le() {
    const auto bytes = read_bytes(sizeof(T));
    if (!bytes) return std::unexpected(bytes.error());
    T value;
    std::memcpy(&value, bytes->data(), sizeof(T));
    return value;
  }

  [[nodiscard]] Decoded<std::uint8_t> read_u8() { return read_le<std::uint8_t>(); }
  [[nodiscard]] Decoded<std::uint32_t> read_u32_le() { return read_le<std::uint32_t>(); }
  [[nodiscard]] Decoded<std::uint64_t> read_u64_le() { return read_le<std::uint64_t>(); }
  [[nodiscard]] Decoded<float> read_f32_le() { return read_le<float>(); }

  // A u32 byte length, then that many bytes. One longer than `max_length` is corrupt; a
  // length past the end of the data is truncated either way.
  [[nodiscard]] Decoded<std::string_view> read_string(
      std::size_t max_length = std::numeric_limits<std::uint32_t>::max()) {
    const auto length = read_u32_le();
    if (!length) return std::unexpected(length.error());
    const auto bytes = read_bytes(*length);
    if (!bytes) return std::unexpected(bytes.error());
    if (bytes->size() > max_length) {
      return decode_failure(DecodeErrorKind::corrupt, "string longer than allowed");
    }
    return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }

 private:
  std::span<const std::byte> m_bytes;
  std::size_t m_offset = 0;
};

}  // namespace sii
