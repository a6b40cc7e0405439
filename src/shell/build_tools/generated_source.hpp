#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace qh {

// Helpers shared by the build tools that write C++ sources.

// A C++ string literal holding exactly these bytes; everything but printable ASCII is
// written as a three-digit octal escape, which cannot run into the next character.
inline std::string cpp_string_literal(std::string_view text) {
  std::string literal = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      literal.push_back('\\');
      literal.push_back(c);
    } else if (byte >= 0x20 && byte < 0x7f && c != '?') {  // '?' would risk trigraphs
      literal.push_back(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      literal.append(escape);
    }
  }
  literal.push_back('"');
  return literal;
}

// The bytes as the body of a brace initializer, sixteen to a line.
inline std::string cpp_byte_list(std::span<const unsigned char> bytes) {
  std::string list;
  list.reserve(bytes.size() * 5 + bytes.size() / 16 + 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char item[6];
    std::snprintf(item, sizeof item, "0x%02x,", bytes[i]);
    list.append(item);
    if (i % 16 == 15) list.push_back('\n');
  }
  return list;
}

// Replaces the file at `path` with `text`; false when it cannot be written.
bool write_source_file(const std::string& path, const std::string& text);

}  // namespace qh
