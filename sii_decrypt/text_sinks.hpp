#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace sii {

// The text is made by passes over the same rendering code: the first walks the input only to
// check its blocks and find where they start, the next measures the text between those
// places (in parallel), the last writes it straight into the caller's buffer. None of them
// holds a copy of the text.

// Walks the values without spelling or measuring any (`skips_values`).
class TextSkipper {
 public:
  static constexpr bool measures_only = true;
  static constexpr bool skips_values = true;

  void append(std::string_view) {}
  void append(char) {}
  void skip(std::size_t) {}
  [[nodiscard]] std::size_t size() const { return 0; }
  [[nodiscard]] bool overflowed() const { return false; }
};

// Measures the text; it overflows past `limit` bytes. Values whose length is known without
// formatting them are only counted (`measures_only`).
class TextCounter {
 public:
  static constexpr bool measures_only = true;
  static constexpr bool skips_values = false;

  explicit TextCounter(std::size_t limit) : m_limit(limit) {}
  void append(std::string_view text) { m_size += text.size(); }
  void append(char) { ++m_size; }
  void skip(std::size_t length) { m_size += length; }
  [[nodiscard]] std::size_t size() const { return m_size; }
  [[nodiscard]] bool overflowed() const { return m_size > m_limit; }

 private:
  std::size_t m_size = 0;
  std::size_t m_limit;
};

// Writes into a buffer of the measured size; an append that does not fit is dropped and
// remembered (it would mean the two passes disagree).
class TextWriter {
 public:
  static constexpr bool measures_only = false;
  static constexpr bool skips_values = false;

  explicit TextWriter(std::span<std::byte> out)
      : m_cursor(reinterpret_cast<char*>(out.data())), m_end(m_cursor + out.size()) {}

  void append(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(m_end - m_cursor)) {
      m_overflowed = true;
      return;
    }
    std::memcpy(m_cursor, text.data(), text.size());
    m_cursor += text.size();
  }
  void append(char c) {
    if (m_cursor == m_end) {
      m_overflowed = true;
      return;
    }
    *m_cursor++ = c;
  }
  // Formats a value of at most `max_length` bytes in place: `format(char*)` writes it and
  // answers its end. Near the end of the buffer it goes through a scratch copy.
  template <std::size_t max_length, typename Format>
  void put(Format format) {
    if (static_cast<std::size_t>(m_end - m_cursor) >= max_length) {
      m_cursor = format(m_cursor);
      return;
    }
    char scratch[max_length];
    char* const end = format(scratch);
    append(std::string_view(scratch, static_cast<std::size_t>(end - scratch)));
  }

  [[nodiscard]] bool overflowed() const { return m_overflowed; }
  [[nodiscard]] bool complete() const { return !m_overflowed && m_cursor == m_end; }

 private:
  char* m_cursor;
  char* m_end;
  bool m_overflowed = false;
};

}  // namespace sii
