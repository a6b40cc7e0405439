#include "utils/unicode.hpp"

#include <gtest/gtest.h>
#include <simdjson.h>
#include <unicode/ucasemap.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>

#include "utils/hex.hpp"

namespace qh {

namespace {

TEST(Unicode, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"  a b \r", "a b"},
      {"\t\u00a0\u2003x\u3000\u0085", "x"},
      {"\r\n", ""},
      {"", ""},
      {"\u200bx", "\u200bx"},  // zero-width space is not white space
      {" \xff ", "\xff"},      // a stray byte is text
      {"ñ", "ñ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
  }
}

TEST(Unicode, FullCaseMapping) {
  EXPECT_EQ(upper_case("straße scania.r"), "STRASSE SCANIA.R");
  EXPECT_EQ(upper_case("ﬁat"), "FIAT");
  EXPECT_EQ(lower_case("ÅKER İ"), "åker i̇");
  EXPECT_EQ(lower_case("UNKNOWN"), "unknown");
}

// ICU's own mapping without a language, to hold the plain ASCII path against.
std::string icu_mapped(std::string_view text, bool upper) {
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &status);
  std::string out(text.size() * 3 + 16, '\0');
  const auto mapping = upper ? ucasemap_utf8ToUpper : ucasemap_utf8ToLower;
  const auto written = mapping(map, out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                               static_cast<std::int32_t>(text.size()), &status);
  ucasemap_close(map);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

TEST(Unicode, AsciiCaseMappingIsIcus) {
  std::string every_ascii;
  for (int c = 0; c < 0x80; ++c) every_ascii.push_back(static_cast<char>(c));
  // Plain ASCII next to texts one byte away from it, which ICU maps.
  for (const std::string& text : {every_ascii, every_ascii + "\u00df", "\u0130" + every_ascii,
                                  std::string("Scania.R_2016")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(upper_case(text), icu_mapped(text, true));
    EXPECT_EQ(lower_case(text), icu_mapped(text, false));
  }
}

// ICU's conversion to UTF-16, which refuses exactly the ill-formed sequences: the definition
// that every path of the check must keep.
bool icu_converts(std::string_view bytes) {
  std::u16string units(bytes.size() + 1, u'\0');
  std::int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(units.data(), static_cast<std::int32_t>(units.size()), &length, bytes.data(),
                static_cast<std::int32_t>(bytes.size()), &status);
  return U_SUCCESS(status);
}

struct Utf8Checker {
  std::string name;
  std::function<bool(std::string_view)> check;
};

// `is_valid_utf8` itself (its shortcut for short plain text included) and each of simdjson's
// code paths that this processor can run: a machine with fewer vector units takes one of those.
std::vector<Utf8Checker> utf8_checkers() {
  std::vector<Utf8Checker> checkers = {{"is_valid_utf8", is_valid_utf8}};
  for (const auto* path : simdjson::get_available_implementations()) {
    if (!path->supported_by_runtime_system()) continue;
    checkers.push_back({path->name(), [path](std::string_view bytes) {
                          return path->validate_utf8(bytes.data(), bytes.size());
                        }});
  }
  return checkers;
}

std::string hex_of(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += {hex_digits[byte >> 4], hex_digits[byte & 0xf], ' '};
  }
  return hex;
}

// `length` bytes of valid text: plain letters, or two-byte letters (and one plain one where
// the length is odd) so that no block of it is plain ASCII.
std::string filler(std::size_t length, bool ascii) {
  if (ascii) return std::string(length, 'a');
  std::string text;
  for (std::size_t i = 0; i < length / 2; ++i) text += "\u00e9";
  if (length % 2 != 0) text += 'a';
  return text;
}

TEST(Utf8Check, EachKindOfSequenceAtTheEdgesOfTheVectorBlocks) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {std::string(1, '\0'), true},  // NUL is a character
      {"\x7f", true},
      {"\xc2\x80", true},  // the first and last two-byte characters
      {"\xdf\xbf", true},
      {"\xe0\xa0\x80", true},  // the first three-byte character
      {"\xed\x9f\xbf", true},  // just below the surrogates
      {"\xee\x80\x80", true},  // just above them
      {"\xef\xbf\xbf", true},  // a noncharacter is well-formed
      {"\xf0\x90\x80\x80", true},
      {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF, the last code point
      {"\x80", false},             // a continuation byte without a lead
      {"\xbf", false},
      {"\xc2\x80\x80", false},      // one continuation too many
      {"\xc0\x80", false},          // overlong NUL
      {"\xc1\xbf", false},          // overlong U+007F
      {"\xe0\x9f\xbf", false},      // overlong U+07FF
      {"\xf0\x8f\xbf\xbf", false},  // overlong U+FFFF
      {"\xed\xa0\x80", false},      // the first surrogate
      {"\xed\xbf\xbf", false},      // the last one
      {"\xf4\x90\x80\x80", false},  // U+110000
      {"\xf5\x80\x80\x80", false},  // leads that no character takes
      {"\xf8\x88\x80\x80\x80", false},
      {"\xfe", false},
      {"\xff", false},
      {"\xc2", false},  // cut short: a lead alone, then followed by too few continuations
      {"\xe2\x82", false},
      {"\xf0\x9f\x98", false},
      {"\xc2"
       "a",
       false},  // a lead followed by a plain letter
      {"\xe2\x82"
       "a",
       false},
  };
  const std::array<std::size_t, 10> offsets = {0, 1, 15, 16, 31, 32, 33, 63, 64, 65};
  constexpr std::size_t buffer_size = 140;
  for (const auto& checker : utf8_checkers()) {
    for (const auto& c : cases) {
      for (const bool ascii : {true, false}) {
        for (const auto offset : offsets) {
          // At the offset inside a longer text, and at the very end of a text.
          const std::string inside =
              filler(offset, ascii) + c.bytes + filler(buffer_size - offset, ascii);
          const std::string at_end = filler(offset, ascii) + c.bytes;
          for (const auto& text : {inside, at_end}) {
            SCOPED_TRACE(checker.name + ": " + hex_of(text));
            ASSERT_EQ(icu_converts(text), c.valid);
            EXPECT_EQ(checker.check(text), c.valid);
          }
        }
      }
    }
  }
}

TEST(Utf8Check, AgreesWithIcuOnRandomBuffers) {
  std::mt19937 random(20261216);
  // Code points of each encoded length (with the surrogates, which are refused).
  const std::array<std::pair<char32_t, char32_t>, 4> code_point_ranges = {
      {{0x00, 0x7f}, {0x80, 0x7ff}, {0x800, 0xffff}, {0x10000, 0x10ffff}}};
  // Bytes where the rules have edges: plain, continuation, and every kind of lead.
  const std::array<std::uint8_t, 16> edge_bytes = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0,
                                                   0xbf, 0xc0, 0xc2, 0xe0, 0xed, 0xf0, 0xf4, 0xff};
  const auto below = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };
  const auto checkers = utf8_checkers();
  std::size_t valid = 0;
  std::size_t invalid = 0;
  for (int round = 0; round < 40'000; ++round) {
    std::string text;
    const std::size_t characters = below(40);
    for (std::size_t i = 0; i < characters; ++i) {
      const auto [low, high] = code_point_ranges[below(code_point_ranges.size())];
      const auto code_point = static_cast<UChar32>(low + below(high - low + 1));
      std::array<std::uint8_t, 4> encoded{};
      std::int32_t length = 0;
      U8_APPEND_UNSAFE(encoded.data(), length, code_point);
      text.append(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length));
    }
    // Most buffers get one fault: a byte replaced, or the end cut off mid-character.
    if (!text.empty()) {
      switch (below(3)) {
        case 0:
          text[below(text.size())] = static_cast<char>(edge_bytes[below(edge_bytes.size())]);
          break;
        case 1:
          text.resize(below(text.size()));
          break;
        default:
          break;
      }
    }
    const bool expected = icu_converts(text);
    ++(expected ? valid : invalid);
    for (const auto& checker : checkers) {
      ASSERT_EQ(checker.check(text), expected) << checker.name << ": " << hex_of(text);
    }
  }
  // Both answers came up often, so both were compared.
  EXPECT_GT(valid, 10'000u);
  EXPECT_GT(invalid, 10'000u);
}

}  // namespace

}  // namespace qh
