/*
 * Writes pieces of compact JSON straight onto an output string, without building a value first.
 * append_json_string copies a text in runs between the bytes that need escaping and hands each
 * such byte to append_escaped. The other writers wrap it or write literals and digits.
 */
#include "utils/json_text.hpp"

#include <charconv>

#include "utils/hex.hpp"
#include "utils/text_byte_classes.hpp"

namespace qh {

namespace {

void append_escaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    default:
      out += "\\u00";
      out.push_back(hex_digits[byte >> 4]);
      out.push_back(hex_digits[byte & 0xF]);
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  // The bytes between two that need escaping go in as one piece: a reply holds thousands of
  // names and log lines, nearly all of them without a byte to escape.
  std::size_t piece_start = 0;
  // The loop ends once the search gives an offset at or past the text's end. After each escaped
  // byte the search resumes just behind it.
  for (std::size_t at = find_in_blocks<JsonEscapedByte>(text, 0); at < text.size();
       at = find_in_blocks<JsonEscapedByte>(text, piece_start)) {
    out.append(text.substr(piece_start, at - piece_start));
    append_escaped(out, static_cast<unsigned char>(text[at]));
    piece_start = at + 1;
  }
  // Everything after the last escaped byte, or the whole text when none was found.
  out.append(text.substr(piece_start));
  out.push_back('"');
}

void append_json_optional_string(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    append_json_string(out, *text);
  } else {
    out += "null";
  }
}

void append_json_key(std::string& out, std::string_view key) {
  append_json_string(out, key);
  out.push_back(':');
}

void append_json_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

void append_json_unsigned(std::string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so 24 chars always suffice and to_chars cannot run out
  // of room.
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(digits, result.ptr);
}

}  // namespace qh
