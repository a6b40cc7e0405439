/*
 * Tests the text builders for a mod package. package_name derives a short package name from a
 * number, and build_manifest_sii writes the SII manifest with the user's author and display name
 * escaped inside quotes. build_description_txt writes the formatted description in a language
 * chosen by code, naming the game by its game code.
 */
#include <gtest/gtest.h>

#include "mod_generator/package_texts.hpp"

namespace qh {

namespace {

// The name is "qh" followed by the number's decimal digits after the first five. So 1765432109
// gives 32109, and 17654321090 gives 321090; 10000 has exactly five digits, so nothing follows
// "qh".
TEST(PackageTexts, PackageNameDropsTheFirstFiveDigits) {
  EXPECT_EQ(package_name(1765432109), "qh32109");
  EXPECT_EQ(package_name(1700000000), "qh00000");
  EXPECT_EQ(package_name(17654321090), "qh321090");
  EXPECT_EQ(package_name(10000), "qh");
  // Readings 100,000 seconds apart share the name.
  EXPECT_EQ(package_name(1765432109), package_name(1765532109));
}

TEST(PackageTexts, Manifest) {
  // The package name becomes the unit name with a leading dot, and the manifest ends at its last
  // brace with no trailing newline.
  EXPECT_EQ(build_manifest_sii("qh32109", "MARLOWGATE", "truck", "Scania R 450"),
            "SiiNunit\n"
            "{\n"
            "mod_package : .qh32109 {\n"
            "    package_version: \"1.60\"\n"
            "    author: \"MARLOWGATE\"\n"
            "    category[]: \"truck\"\n"
            "    icon: \"mod_icon.jpg\"\n"
            "    description_file: \"description.txt\"\n"
            "    display_name: \"Scania R 450\"\n"
            "}\n"
            "}");
  const std::string trailer = build_manifest_sii("qh1", "MARLOWGATE", "trailer", "Box");
  EXPECT_NE(trailer.find("    category[]: \"trailer\"\n"), std::string::npos);
}

TEST(PackageTexts, ManifestEscapesTheUsersTextInsideItsQuotes) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Quotes, backslashes and control characters become \x plus two lowercase hex digits per byte.
  // U+0085 is therefore written as its two UTF-8 bytes c2 and 85, while other non-ASCII letters
  // pass through.
  const std::vector<Case> cases = {
      {"Ann \"Q\"", "Ann \\x22Q\\x22"},
      {"C:\\mods", "C:\\x5cmods"},
      {"tab\there\nnew line", "tab\\x09here\\x0anew line"},
      {"del\x7f", "del\\x7f"},
      {"next line \u0085", "next line \\xc2\\x85"},  // a control character of two bytes
      {"João Çedilha ñ", "João Çedilha ñ"},          // other text as it is
      {"", ""},
  };
  for (const auto& [text, written] : cases) {
    SCOPED_TRACE(text);
    // The same text is used as both author and display name, so both fields are checked for the
    // same escaping.
    const std::string manifest = build_manifest_sii("qh1", text, "truck", text);
    EXPECT_NE(manifest.find("    author: \"" + written + "\"\n"), std::string::npos);
    EXPECT_NE(manifest.find("    display_name: \"" + written + "\"\n}\n}"), std::string::npos);
  }
}

TEST(PackageTexts, DescriptionInEachLanguage) {
  EXPECT_EQ(build_description_txt("es", "ATS", "Ana"),
            "[orange]Mod para American Truck Simulator de SCS Software[normal]\n"
            "[white]https://www.scssoft.com[normal]\n"
            "\n"
            "[white]Autor del diseño:[normal] [blue]Ana[normal]\n"
            "[white]Empaquetado por:[normal] [blue]Quillharbor v1.60.0[normal]\n"
            "\n"
            "[orange]MARLOWGATE[normal]\n"
            "[white]https://www.marlowgate.com[normal]");
  // 18 bytes for 17 characters, because ñ takes two UTF-8 bytes; this confirms the source text is
  // UTF-8.
  EXPECT_EQ(std::string("Autor del diseño:").size(), 18u);
  EXPECT_EQ(build_description_txt("pt", "ETS2", "Rui"),
            "[orange]Mod para Euro Truck Simulator 2 da SCS Software[normal]\n"
            "[white]https://www.scssoft.com[normal]\n"
            "\n"
            "[white]Autor do design:[normal] [blue]Rui[normal]\n"
            "[white]Empacotado por:[normal] [blue]Quillharbor v1.60.0[normal]\n"
            "\n"
            "[orange]MARLOWGATE[normal]\n"
            "[white]https://www.marlowgate.com[normal]");
  const std::string english =
      "[orange]Mod for Euro Truck Simulator 2 from SCS Software[normal]\n"
      "[white]https://www.scssoft.com[normal]\n"
      "\n"
      "[white]Design author:[normal] [blue]Bo[normal]\n"
      "[white]Packaged by:[normal] [blue]Quillharbor v1.60.0[normal]\n"
      "\n"
      "[orange]MARLOWGATE[normal]\n"
      "[white]https://www.marlowgate.com[normal]";
  // Language codes match exactly: uppercase "ES", an empty code and an unknown code all give
  // English.
  for (const char* language : {"en", "ES", "", "fr"}) {
    SCOPED_TRACE(language);
    EXPECT_EQ(build_description_txt(language, "ats", "Bo"), english);  // "ats" is not "ATS"
  }
}

}  // namespace

}  // namespace qh
