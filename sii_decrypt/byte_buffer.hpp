#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "parallel/huge_pages.hpp"

namespace sii {

// An owned byte block that is not zero-filled on creation: pages the decoder never writes
// are never touched. A large one is a mapping of its own, in huge pages where a fresh page's
// first touch is dear, as the program's text blocks are.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::size_t size) : m_size(size) {
    if (size >= mapped_from) {
      // Every page of it is written and it lives for one decode: the hint covers the whole
      // mapping.
      m_mapped_length = qh::huge_page_block_length(size);
      m_data =
          reinterpret_cast<std::byte*>(qh::map_huge_page_block(m_mapped_length, m_mapped_length));
      if (m_data == nullptr) throw std::bad_alloc();
    } else {
      m_data = new std::byte[size == 0 ? 1 : size];
    }
  }
  ByteBuffer(ByteBuffer&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)),
        m_size(std::exchange(other.m_size, 0)),
        m_mapped_length(std::exchange(other.m_mapped_length, 0)) {}
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
      release();
      m_data = std::exchange(other.m_data, nullptr);
      m_size = std::exchange(other.m_size, 0);
      m_mapped_length = std::exchange(other.m_mapped_length, 0);
    }
    return *this;
  }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer() { release(); }

  [[nodiscard]] std::span<std::byte> span() { return {m_data, m_size}; }
  [[nodiscard]] std::span<const std::byte> span() const { return {m_data, m_size}; }
  [[nodiscard]] std::size_t size() const { return m_size; }

  // Gives the pages that lie wholly within bytes [begin, end) back to the system, which
  // reads them as zeros afterwards. Only a buffer that is a mapping of its own has any.
  void discard(std::size_t begin, std::size_t end) noexcept {
    if (m_mapped_length == 0) return;
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t first = (begin + page - 1) / page * page;
    const std::size_t last = std::min(end, m_mapped_length) / page * page;
    if (first < last) ::madvise(m_data + first, last - first, MADV_DONTNEED);
  }

  // Keeps the first `size` bytes (never grows).
  void shrink(std::size_t size) {
    if (size < m_size) m_size = size;
  }

 private:
  // From this size on a buffer is worth a mapping of its own.
  static constexpr std::size_t mapped_from = qh::huge_page_bytes;

  void release() noexcept {
    if (m_data == nullptr) return;
    if (m_mapped_length != 0) {
      qh::unmap_huge_page_block(reinterpret_cast<char*>(m_data), m_mapped_length);
    } else {
      delete[] m_data;
    }
    m_data = nullptr;
  }

  std::byte* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_mapped_length = 0;  // 0 for memory from the heap
};

}  // namespace sii
