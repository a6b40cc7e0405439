#include "utils/unicode.hpp"

#include <simdjson.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include "utils/c_handle.hpp"

namespace qh {

namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  // Ids and names are short and mostly plain ASCII, which is valid as it is; below about 32
  // bytes, looking at every byte costs less than the vectorised check's fixed cost per call.
  constexpr std::size_t shortest_vectorised = 32;
  if (bytes.size() < shortest_vectorised && is_ascii(bytes)) return true;
  // Saves run to hundreds of megabytes: simdjson checks them with the widest vector unit the
  // processor has, chosen at run time, and a portable loop elsewhere.
  return simdjson::validate_utf8(bytes.data(), bytes.size());
}

namespace {

const std::uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

namespace {

using CaseMap = CHandle<UCaseMap, ucasemap_close>;

using CaseMapping = std::int32_t (*)(const UCaseMap*, char*, std::int32_t, const char*,
                                     std::int32_t, UErrorCode*);

// Brands, models and ids are plain ASCII, whose letters map one to one in every mapping ICU
// makes without a language: they are spared opening a case map each.
std::string map_ascii_case(std::string_view text, char first, char offset) {
  std::string out(text);
  for (char& c : out) {
    if (c >= first && c < first + 26) c = static_cast<char>(c + offset);
  }
  return out;
}

std::string map_case(std::string_view text, CaseMapping mapping) {
  UErrorCode status = U_ZERO_ERROR;
  const CaseMap map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(text);
  const auto length = static_cast<std::int32_t>(text.size());
  // Case mapping can grow a text (U+0130 takes three bytes lower-cased, "ß" two upper-cased);
  // ask for the size when it does.
  std::string out(text.size() + 16, '\0');
  auto written = mapping(map.get(), out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                         length, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(written), '\0');
    written = mapping(map.get(), out.data(), written, text.data(), length, &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace

std::string lower_case(std::string_view text) {
  if (is_ascii(text)) return map_ascii_case(text, 'A', 'a' - 'A');
  return map_case(text, ucasemap_utf8ToLower);
}

std::string upper_case(std::string_view text) {
  if (is_ascii(text)) return map_ascii_case(text, 'a', 'A' - 'a');
  return map_case(text, ucasemap_utf8ToUpper);
}

std::string_view trim_leading_white_space(std::string_view text) {
  const auto* data = bytes_of(text);
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    std::int32_t next = offset;
    UChar32 code_point;
    U8_NEXT(data, next, length, code_point);
    if (code_point < 0 || !u_isUWhiteSpace(code_point)) break;
    offset = next;
  }
  return text.substr(static_cast<std::size_t>(offset));
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_leading_white_space(text);
  const auto* data = bytes_of(text);
  auto end = static_cast<std::int32_t>(text.size());
  while (end > 0) {
    std::int32_t previous = end;
    UChar32 code_point;
    U8_PREV(data, 0, previous, code_point);
    if (code_point < 0 || !u_isUWhiteSpace(code_point)) break;
    end = previous;
  }
  return text.substr(0, static_cast<std::size_t>(end));
}

std::string to_valid_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  const auto* data = bytes_of(bytes);
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::string out;
  out.reserve(bytes.size() + 8);
  std::int64_t offset = 0;
  while (offset < length) {
    const auto start = offset;
    UChar32 code_point;
    U8_NEXT(data, offset, length, code_point);
    if (code_point < 0) {
      out.append("\xEF\xBF\xBD");
    } else {
      out.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    }
  }
  return out;
}

std::size_t control_character_length(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x20 || byte == 0x7f) return 1;
  // U+0080 to U+009F are written 0xC2 0x80 to 0xC2 0x9F.
  if (byte == 0xc2 && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9f) return 2;
  }
  return 0;
}

}  // namespace qh
