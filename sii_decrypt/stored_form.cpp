/*
 * Tells an input's stored form from its leading bytes and maps each form to the code
 * GetMemoryFormat answers. The magic prefixes are tried before the text check, so any input
 * starting "ScsC" is encrypted whatever follows.
 */
#include "stored_form.hpp"

#include <string_view>

#include "sii_decrypt.h"

namespace sii {
namespace {

bool starts_with(std::span<const std::byte> bytes, std::string_view prefix) {
  if (prefix.size() > bytes.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[i] != static_cast<std::byte>(prefix[i])) return false;
  }
  return true;
}

bool is_text(std::span<const std::byte> bytes) {
  // The byte-order mark is skipped at most once, then any run of spaces, tabs, CR and LF; for
  // example, a mark, "\r\n", then "SiiNunit" is text.
  if (starts_with(bytes, "\xEF\xBB\xBF")) bytes = bytes.subspan(3);
  while (!bytes.empty()) {
    const auto c = static_cast<char>(bytes.front());
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    bytes = bytes.subspan(1);
  }
  return starts_with(bytes, "SiiNunit");
}

}  // namespace

StoredForm detect_stored_form(std::span<const std::byte> bytes) {
  if (bytes.size() < 4) return StoredForm::unknown;
  if (starts_with(bytes, "ScsC")) return StoredForm::encrypted;
  if (starts_with(bytes, "BSII")) return StoredForm::binary;
  if (starts_with(bytes, std::string_view("3nK\x01", 4))) return StoredForm::three_nk;
  if (is_text(bytes)) return StoredForm::text;
  return StoredForm::unknown;
}

std::int32_t format_code(StoredForm form) {
  switch (form) {
    case StoredForm::text:
      return SII_DECRYPT_FORMAT_TEXT;
    case StoredForm::encrypted:
      return SII_DECRYPT_FORMAT_ENCRYPTED;
    case StoredForm::binary:
    // Binary and 3nK share one code, since both go to DecodeMemory.
    case StoredForm::three_nk:
      return SII_DECRYPT_FORMAT_ENCODED;
    case StoredForm::unknown:
      // Unknown falls through to the return after the switch, as does any value not listed.
      break;
  }
  return SII_DECRYPT_FORMAT_UNKNOWN;
}

}  // namespace sii
