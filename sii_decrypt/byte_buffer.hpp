#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace sii {

// An owned byte block that is not zero-filled on creation: pages the decoder never writes
// are never touched.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::size_t size)
      : m_data(std::make_unique_for_overwrite<std::byte[]>(size == 0 ? 1 : size)), m_size(size) {}

  [[nodiscard]] std::span<std::byte> span() { return {m_data.get(), m_size}; }
  [[nodiscard]] std::span<const std::byte> span() const { return {m_data.get(), m_size}; }
  [[nodiscard]] std::size_t size() const { return m_size; }

  // Keeps the first `size` bytes (never grows).
  void shrink(std::size_t size) {
    if (size < m_size) m_size = size;
  }

 private:
  std::unique_ptr<std::byte[]> m_data;
  std::size_t m_size = 0;
};

}  // namespace sii
