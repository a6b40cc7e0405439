#include "utils/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace {

bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const std::uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* data = bytes_of(bytes);
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::int64_t offset = 0;
  while (offset < length) {
    if (data[offset] < 0x80) {
      ++offset;
      continue;
    }
    UChar32 code_point;
    U8_NEXT(data, offset, length, code_point);
    if (code_point < 0) return false;
  }
  return true;
}

std::string_view trim_unicode_space(std::string_view text) {
  const auto* data = bytes_of(text);
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < length) {
    if (data[begin] < 0x80) {
      if (!is_ascii_space(data[begin])) break;
      ++begin;
      continue;
    }
    std::int32_t next = begin;
    UChar32 code_point;
    U8_NEXT(data, next, length, code_point);
    if (code_point < 0 || !u_isUWhiteSpace(code_point)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    if (data[end - 1] < 0x80) {
      if (!is_ascii_space(data[end - 1])) break;
      --end;
      continue;
    }
    std::int32_t previous = end;
    UChar32 code_point;
    U8_PREV(data, begin, previous, code_point);
    if (code_point < 0 || !u_isUWhiteSpace(code_point)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string to_upper_full(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::string to_lower_full(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}
