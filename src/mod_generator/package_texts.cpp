/*
 * Produces the text files that go into a mod package beside its definitions: a short package name
 * from a clock value, the manifest unit and the description players see. The manifest takes the
 * name that package_name returns. It passes the user's author and mod name through
 * quoted_sii_value so that neither can end its quoted value early. The description's labels come
 * from a small table chosen by language code.
 */
#include "mod_generator/package_texts.hpp"

#include "program_version.hpp"
#include "utils/hex.hpp"
#include "utils/text_join.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

constexpr std::string_view game_maker_site = "https://www.scssoft.com";
constexpr std::string_view maker_site = "https://www.marlowgate.com";

struct DescriptionTexts {
  std::string_view title_start;  // followed by the game name
  std::string_view title_end;
  std::string_view author_label;
  std::string_view packager_label;
};

// Only "es" and "pt" have their own texts; any other code, the empty one included, gets the
// English set.
DescriptionTexts description_texts(std::string_view language) {
  if (language == "es")
    return {"Mod para ", " de SCS Software", "Autor del diseño:", "Empaquetado por:"};
  if (language == "pt")
    return {"Mod para ", " da SCS Software", "Autor do design:", "Empacotado por:"};
  return {"Mod for ", " from SCS Software", "Design author:", "Packaged by:"};
}

// Text as the inside of a quoted SII value.
std::string quoted_sii_value(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  // Each step either copies one plain byte or escapes a whole run. control_character_length gives
  // the byte length of a control character starting at `at`, and '"' and '\' count as a one-byte
  // run. Each escaped byte becomes "\x" and two hex digits, so `a"b` is written as a\x22b.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t escaped = control_character_length(text, at);
    if (escaped == 0 && (text[at] == '"' || text[at] == '\\')) escaped = 1;
    if (escaped == 0) {
      quoted.push_back(text[at++]);
      continue;
    }
    for (; escaped > 0; --escaped, ++at) {
      const auto byte = static_cast<unsigned char>(text[at]);
      quoted += "\\x";
      quoted.push_back(hex_digits[byte >> 4]);
      quoted.push_back(hex_digits[byte & 0xf]);
    }
  }
  return quoted;
}

}  // namespace

// Drops the first five decimal digits: 1234567890 gives "qh67890". With five digits or fewer the
// cut takes them all and the name is just "qh".
std::string package_name(std::uint64_t seconds) {
  const std::string digits = join_text(seconds);
  return join_text("qh", std::string_view(digits).substr(std::min<std::size_t>(5, digits.size())));
}

std::string build_manifest_sii(std::string_view package_name, std::string_view author,
                               std::string_view category, std::string_view mod_name) {
  return join_text("SiiNunit\n{\nmod_package : .", package_name, " {\n    package_version: \"",
                   package_version, "\"\n    author: \"", quoted_sii_value(author),
                   "\"\n    category[]: \"", category,
                   "\"\n    icon: \"mod_icon.jpg\"\n    description_file: \"description.txt\"\n"
                   "    display_name: \"",
                   quoted_sii_value(mod_name), "\"\n}\n}");
}

std::string build_description_txt(std::string_view language, std::string_view game,
                                  std::string_view author) {
  const DescriptionTexts texts = description_texts(language);
  const std::string_view game_name =
      game == "ATS" ? "American Truck Simulator" : "Euro Truck Simulator 2";
  return join_text("[orange]", texts.title_start, game_name, texts.title_end, "[normal]\n",
                   "[white]", game_maker_site, "[normal]\n\n", "[white]", texts.author_label,
                   "[normal] [blue]", author, "[normal]\n", "[white]", texts.packager_label,
                   "[normal] [blue]Quillharbor v", program_version, "[normal]\n\n",
                   "[orange]MARLOWGATE[normal]\n", "[white]", maker_site, "[normal]");
}

}  // namespace qh
