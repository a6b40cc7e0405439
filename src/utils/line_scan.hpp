#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "utils/unicode.hpp"

namespace qh {

// One line of a text, trimmed of Unicode white space at both ends, and the offset where the
// next line starts (the text's size after the last line). Lines end at "\n"; a "\r" before
// it goes with the trimming.
struct TextLine {
  std::string_view trimmed;
  std::size_t next = 0;
};

// The line that starts at byte offset `start` (before the text's end).
[[nodiscard]] TextLine line_at(std::string_view text, std::size_t start);

// Calls `visit(trimmed line)` for every line until it returns false. The last line needs no
// line end and an empty text has no lines.
template <class Visit>
void for_each_trimmed_line(std::string_view text, Visit&& visit) {
  for (std::size_t start = 0; start < text.size();) {
    const TextLine line = line_at(text, start);
    if (!visit(line.trimmed)) return;
    start = line.next;
  }
}

// The start of the first line at or after the line start `from` whose trimmed text begins
// with `prefix` (which starts with a character that is not white space); nothing when no
// line does. Skips the lines in between without looking at each.
[[nodiscard]] std::optional<std::size_t> find_line_starting_with(std::string_view text,
                                                                 std::size_t from,
                                                                 std::string_view prefix);
// The same with every offset where the prefix stands in the text found beforehand
// (ascending) in place of the prefix.
[[nodiscard]] std::optional<std::size_t> find_line_starting_with(
    std::string_view text, std::size_t from, std::span<const std::size_t> prefix_offsets);

// The value of an attribute line: the text between its first and second ":" (or the line's
// end), trimmed. Nothing when the line has no ":" or the value is empty or "null".
[[nodiscard]] std::optional<std::string_view> attribute_value(std::string_view line);

}  // namespace qh
