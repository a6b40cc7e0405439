/*
 * Checks the mod name and the vehicle brand against characters that the generated file names and
 * include lines cannot hold. Each check returns a Spanish error text, or nullopt when the text is
 * acceptable.
 */
#include "mod_generator/mod_name.hpp"

#include "utils/text_join.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

bool holds_control_character(std::string_view text) {
  // Tests every byte offset and stops at the first one where control_character_length reports a
  // control character.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (control_character_length(text, at) > 0) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> mod_name_error(std::string_view mod_name) {
  // The view is given length 3 so that the NUL is one of the searched characters; a plain literal
  // would end just before it.
  if (mod_name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return "El nombre del mod no puede contener \"/\", \"\\\" ni el carácter nulo";
  }
  if (mod_name.find('"') != std::string_view::npos || holds_control_character(mod_name)) {
    return "El nombre del mod no puede contener comillas dobles (\") ni caracteres de control";
  }
  return std::nullopt;
}

std::optional<std::string> brand_error(std::string_view brand) {
  if (brand.empty()) return std::nullopt;
  if (brand.find_first_not_of(' ') == std::string_view::npos) {
    return join_text("La marca del vehículo \"", brand, "\" no puede estar en blanco");
  }
  if (brand.find_first_of("\\\"") != std::string_view::npos || holds_control_character(brand)) {
    return join_text("La marca del vehículo \"", brand,
                     "\" no puede contener \"\\\", comillas dobles (\") ni caracteres de control");
  }
  return std::nullopt;
}

}  // namespace qh
