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
  const sii_test::Bytes binary = sii_test::binary_from_text(text);
  StoredForms forms;
  forms.encrypted_binary = as_string(sii_test::encrypt(binary));
  forms.decoded_text = decoded(binary);
  forms.encrypted_text = as_string(sii_test::encrypt(sii_test::to_bytes(forms.decoded_text)));
  return forms;
}

}  // namespace qh
