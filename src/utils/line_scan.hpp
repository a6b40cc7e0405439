#pragma once

#include <optional>
#include <string_view>

#include "utils/unicode.hpp"

// Calls `visit(line)` for every line of the text, trimmed of Unicode white space at both
// ends, until it returns false. Lines end at "\n" (a "\r" before it goes with the trimming);
// the last line needs no line end and an empty text has no lines.
template <class Visit>
void for_each_trimmed_line(std::string_view text, Visit&& visit);

// The value of an attribute line: the text between its first and second ":" (or the line's
// end), trimmed. Nothing when the line has no ":" or the value is empty or "null".
[[nodiscard]] std::optional<std::string_view> attribute_value(std::string_view line);

template <class Visit>
void for_each_trimmed_line(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t line_end = text.find('\n', start);
    const std::size_t end = line_end == std::string_view::npos ? text.size() : line_end;
    if (!visit(trim_white_space(text.substr(start, end - start)))) return;
    if (line_end == std::string_view::npos) return;
    start = line_end + 1;
  }
}
