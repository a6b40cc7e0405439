#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace sii {

// Decoded text kept in fixed-size chunks: growing it never copies what is already
// written, and it holds little more memory than the text itself. Appends past the
// limit are dropped and remembered; the writer checks `overflowed` when it is done.
class ChunkedText {
 public:
  static constexpr std::size_t chunk_size = std::size_t{1} << 20;

  explicit ChunkedText(std::size_t limit) : m_limit(limit) {}

  void append(std::string_view text) {
    if (text.size() <= m_room) {
      std::memcpy(m_cursor, text.data(), text.size());
      m_cursor += text.size();
      m_room -= text.size();
      return;
    }
    append_slow(text);
  }

  void append(char c) {
    if (m_room != 0) {
      *m_cursor++ = c;
      --m_room;
      return;
    }
    append_slow(std::string_view(&c, 1));
  }

  [[nodiscard]] std::size_t size() const {
    return m_filled + (m_chunks.empty() ? 0 : chunk_size - m_room);
  }
  [[nodiscard]] bool overflowed() const { return m_overflowed; }

  // Copies the whole text to `out`, which holds at least size() bytes.
  void copy_to(std::span<std::byte> out) const;

 private:
  void append_slow(std::string_view text);

  std::vector<std::unique_ptr<char[]>> m_chunks;
  std::size_t m_filled = 0;  // bytes in every chunk but the last
  char* m_cursor = nullptr;
  std::size_t m_room = 0;
  std::size_t m_limit;
  bool m_overflowed = false;
};

}  // namespace sii
