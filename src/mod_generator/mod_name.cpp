#include "mod_generator/mod_name.hpp"

std::optional<std::string> mod_name_error(std::string_view mod_name) {
  if (mod_name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos) {
    return std::nullopt;
  }
  return "El nombre del mod no puede contener \"/\", \"\\\" ni el carácter nulo";
}
