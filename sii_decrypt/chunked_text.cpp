/*
 * Holds the slow path of an append, which checks the limit and opens fresh chunks, and the copy of
 * all chunks into one output span.
 */
#include "chunked_text.hpp"

#include <algorithm>

namespace sii {

void ChunkedText::append_slow(std::string_view text) {
  if (m_overflowed) return;
  const std::size_t used = size();
  // A too-long append is dropped whole, not cut to fit. The used > m_limit test keeps the
  // subtraction from wrapping.
  if (used > m_limit || text.size() > m_limit - used) {
    m_overflowed = true;
    return;
  }
  while (!text.empty()) {
    if (m_room == 0) {
      // A chunk joins m_filled only when it is left full and a new one follows.
      if (!m_chunks.empty()) m_filled += chunk_size;
      m_chunks.push_back(std::make_unique_for_overwrite<char[]>(chunk_size));
      m_cursor = m_chunks.back().get();
      m_room = chunk_size;
    }
    const std::size_t part = std::min(m_room, text.size());
    std::memcpy(m_cursor, text.data(), part);
    m_cursor += part;
    m_room -= part;
    text.remove_prefix(part);
  }
}

void ChunkedText::copy_to(std::span<std::byte> out) const {
  std::size_t left = size();
  std::byte* target = out.data();
  for (const auto& chunk : m_chunks) {
    // Every chunk but the last is full, e.g. 2.5 MiB copies 1, 1, then 0.5 MiB.
    const std::size_t part = std::min(left, chunk_size);
    std::memcpy(target, chunk.get(), part);
    target += part;
    left -= part;
  }
}

}  // namespace sii
