#include "shell/link_rule.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

bool link_rule_allows(std::string_view address) {
  static constexpr std::string_view rule = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  const std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rule.data()), rule.size(), PCRE2_UTF | PCRE2_UCP,
                    &error_code, &error_offset, nullptr),
      &pcre2_code_free);
  if (!code) return false;
  const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), &pcre2_match_data_free);
  if (!match) return false;
  // An address that is not valid UTF-8 makes the match fail, so it is refused as well.
  return pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(address.data()), address.size(), 0, 0,
                     match.get(), nullptr) >= 0;
}
