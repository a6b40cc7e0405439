#include "stored_forms.hpp"

#include <cstdint>
#include <stdexcept>

#include "binary_from_text.hpp"
#include "sii_decrypt.h"
#include "sii_encoder.hpp"

namespace qh {

namespace {

std::string as_string(const sii_test::Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The generator's ids past the 65,536th have a first group of five hex digits, which the
// game never writes: its nameless ids are 64-bit values in 16-bit groups. Such an id is
// spelled here as the game spells its value (the first group split in two), so that the
// binary form stores it as one value, as the game's own binary saves do, and not as
// tokens that take several times its size.
std::string with_game_spelled_ids(std::string_view text) {
  constexpr std::string_view prefix = "_nameless.";
  std::string spelled;
  spelled.reserve(text.size() + text.size() / 16);
  std::size_t copied = 0;
  for (std::size_t at = text.find(prefix); at != std::string_view::npos;
       at = text.find(prefix, at + 1)) {
    const auto hex_run = [&](std::size_t from) {
      std::size_t to = from;
      while (to < text.size() && is_hex_digit(text[to])) ++to;
      return to - from;
    };
    const auto dot_at = [&](std::size_t position) {
      return position < text.size() && text[position] == '.';
    };
    // Three groups in all, the first of five to eight digits: still 64 bits once split.
    const std::size_t group = at + prefix.size();
    const std::size_t width = hex_run(group);
    const std::size_t second = group + width + 1;
    const std::size_t third = second + 5;
    if (width < 5 || width > 8 || !dot_at(second - 1) || hex_run(second) != 4 ||
        !dot_at(third - 1) || hex_run(third) != 4 || dot_at(third + 4)) {
      continue;
    }
    spelled.append(text.substr(copied, group + width - 4 - copied));
    spelled.push_back('.');
    copied = group + width - 4;
  }
  spelled.append(text.substr(copied));
  return spelled;
}

std::string decoded(const sii_test::Bytes& binary) {
  const auto size = static_cast<std::uint32_t>(binary.size());
  std::uint32_t text_size = 0;
  if (DecodeMemory(binary.data(), size, nullptr, &text_size) != 0) {
    throw std::runtime_error("the generated binary save does not decode");
  }
  std::string text(text_size, '\0');
  if (DecodeMemory(binary.data(), size, reinterpret_cast<std::uint8_t*>(text.data()), &text_size) !=
      0) {
    throw std::runtime_error("the generated binary save does not decode");
  }
  return text;
}

}  // namespace

StoredForms stored_forms_of(std::string_view text) {
  const sii_test::Bytes binary = sii_test::binary_from_text(with_game_spelled_ids(text));
  StoredForms forms;
  forms.encrypted_binary = as_string(sii_test::encrypt(binary));
  forms.decoded_text = decoded(binary);
  forms.encrypted_text = as_string(sii_test::encrypt(sii_test::to_bytes(forms.decoded_text)));
  return forms;
}

}  // namespace qh
