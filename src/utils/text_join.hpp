#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace qh {

// Joins texts and integers into one string. GCC 12's library has no std::format; this covers
// what the program's messages need.
namespace text_join_detail {
inline void append_piece(std::string& out, std::string_view piece) { out.append(piece); }
inline void append_piece(std::string& out, char piece) { out.push_back(piece); }
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) void append_piece(std::string& out,
                                                                             T number) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  out.append(digits, end);
}
}  // namespace text_join_detail

template <class... Pieces>
[[nodiscard]] std::string join_text(const Pieces&... pieces) {
  std::string out;
  (text_join_detail::append_piece(out, pieces), ...);
  return out;
}

}  // namespace qh
