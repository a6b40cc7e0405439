#include "utils/decimal.hpp"

#include <charconv>

namespace qh {

namespace {

template <class T>
T read_or_zero(std::string_view digits) {
  if (digits.empty()) return 0;
  // from_chars takes a leading "-" for signed types only; these are unsigned.
  T value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return 0;
  return value;
}

}  // namespace

std::uint64_t read_u64_or_zero(std::string_view digits) {
  return read_or_zero<std::uint64_t>(digits);
}

std::uint32_t read_u32_or_zero(std::string_view digits) {
  return read_or_zero<std::uint32_t>(digits);
}

}  // namespace qh
