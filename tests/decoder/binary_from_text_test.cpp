// The test encoder's converter from SII text to the binary form, read back through the
// decoding library's exports.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "binary_from_text.hpp"
#include "decode_calls.hpp"

namespace sii_test {
namespace {

TEST(BinaryFromText, DecodesToTheSameUnitsInTheDecodersSpelling) {
  // The lines of a text with every kind of value, each with what the decoder writes for it
  // where that differs: fractions as '&' and the bits of their float, quoted bare words
  // unquoted. A nameless id whose first group is wider than four digits is kept as tokens,
  // character for character; an empty array is the integer 0 it spells the same as. The
  // company units are of three structures: the first and the last share one, the others
  // differ from it in a field's type or in a field's name.
  const struct {
    std::string_view line;
    std::string_view decoded = {};  // empty: the line comes back as it is
  } lines[] = {
      {"SiiNunit"},
      {"{"},
      {"economy : _nameless.1 {"},
      {" bank: _nameless.2"},
      {" player: _nameless.3a.00ff.1234"},
      {" game_time: 123456"},
      {" distance: 5000000000"},
      {" offset: -12"},
      {" balance: -3000000000"},
      {" discovered: true"},
      {" oversize: false"},
      {" fuel_relative: 0.5", " fuel_relative: &3f000000"},
      {" base_color: (0.48, 1, -2)", " base_color: (&3ef5c28f, 1, -2)"},
      {" data_path: \"/def/vehicle/truck/scania.r/chassis/4x2.sii\""},
      {" license_plate: \"<offset hshift=-5 vshift=-2>AB 123|berlin\""},
      {" target: \"berlin\"", " target: berlin"},
      {" hq_city: berlin"},
      {" display_name: Berlin_Mitte_Nord"},
      {" slave_trailer: null"},
      {" cargo: cargo.apples"},
      {" accessories: 3"},
      {" accessories[0]: _nameless.101.abcd.ef01"},
      {" accessories[1]: null"},
      {" accessories[2]: _nameless.10000.abcd.ef01"},
      {" trailers: 0"},
      {" weights: 2"},
      {" weights[0]: 1"},
      {" weights[1]: 0.25", " weights[1]: &3e800000"},
      {"}"},
      {""},
      {"company : company.volatile.berlin.12345 {"},
      {" permanent_data: company.permanent.x"},
      {" job_offer: 2"},
      {" job_offer[0]: _nameless.4"},
      {" job_offer[1]: _nameless.5"},
      {"}"},
      {""},
      {"company : company.volatile.praha.7 {"},
      {" permanent_data: company.permanent.y"},
      {" job_offer: 5"},
      {"}"},
      {""},
      {"company : company.volatile.oslo.9 {"},
      {" permanent_data: company.permanent.w"},
      {" sold_offer: 1"},
      {" sold_offer[0]: _nameless.7"},
      {"}"},
      {""},
      {"company : company.volatile.wien.8 {"},
      {" permanent_data: company.permanent.z"},
      {" job_offer: 1"},
      {" job_offer[0]: _nameless.6"},
      {"}"},
      {""},
      {"job_offer_data : _nameless.10000.abcd.ef01 {"},
      {" target: \"praha\"", " target: praha"},
      {" units_count: 4"},
      {"}"},
      {""},
      {"}"},
  };
  std::string text;
  std::string expected;
  for (const auto& [line, decoded] : lines) {
    text.append(line).append("\n");
    expected.append(decoded.empty() ? line : decoded).append("\n");
  }
  const DecodeResult result = decode_with(DecodeMemory, binary_from_text(text));
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.text, expected);
}

TEST(BinaryFromText, ThrowsNamingTheLineItCannotMap) {
  const std::string unit_start = "SiiNunit\n{\nthing : _nameless.1 {\n";
  const std::string unit_end = "\n}\n\n}\n";
  const struct {
    std::string text;
    int line;
  } cases[] = {
      {unit_start + " name: two words" + unit_end, 4},
      {unit_start + R"( name: "say \"hi\"")" + unit_end, 4},
      {unit_start + " name: \"caf\xC3\xA9\"" + unit_end, 4},  // would come back as \xNN
      {unit_start + " name: -2.5e3" + unit_end, 4},
      {unit_start + " name: (1, 2, 3, 4)" + unit_end, 4},
      {unit_start + " name: 18446744073709551615" + unit_end, 4},  // would come back as nil
      {unit_start + " name: _nameless.ABC" + unit_end, 4},
      {unit_start + " name: company.Volatile" + unit_end, 4},
      {unit_start + " list[0]: 1" + unit_end, 4},  // no count before it
      {unit_start + " list: 2\n list[0]: 1" + unit_end, 6},
      {unit_start + " list: 1\n list[0]: 1\n list[1]: 2" + unit_end, 6},
      {unit_start + " list: 2\n list[0]: 1\n list[1]: true" + unit_end, 6},
      {"SiiNunit\n{\nthing _nameless.1 {\n}\n\n}\n", 3},
      {"SiiNunit\n{\nthing : _nameless.1 {\n}\n\n", 6},  // no closing brace
  };
  for (const auto& c : cases) {
    try {
      (void)binary_from_text(c.text);
      ADD_FAILURE() << "no exception for:\n" << c.text;
    } catch (const std::invalid_argument& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("line " + std::to_string(c.line) + ":"))
          << error.what() << " for:\n"
          << c.text;
    }
  }
}

}  // namespace
}  // namespace sii_test
