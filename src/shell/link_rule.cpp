#include "shell/link_rule.hpp"

#include "utils/regex.hpp"
#include "utils/unicode.hpp"

namespace qh {

bool link_rule_allows(std::string_view address) {
  // The opener hands the address on as a C string, which would end at a NUL byte; an address
  // that is not UTF-8 is refused as well.
  if (address.find('\0') != std::string_view::npos || !is_valid_utf8(address)) return false;
  return fixed_regex(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)").find(address).has_value();
}

}  // namespace qh
