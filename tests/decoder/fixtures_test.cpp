// The real saves: both decode, to the exact end of their binary stream, into text of the
// allowed line forms with the units the fixtures' README lists.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "decode_calls.hpp"

namespace sii_test {
namespace {

// Expected figures for each real save. payload_size is the length after decrypting and inflating,
// text_size is the length of the decoded text, and player_trucks_line is null where that check is
// skipped.
struct SaveFixture {
  const char* file;
  std::size_t payload_size;
  std::size_t text_size;
  int vehicles;
  int trailers;
  int accessories;
  const char* player_trucks_line;
};

const SaveFixture saves[] = {
    {"ets2-2018-v2/game.sii", 473935, 1431662, 4, 1, 134, " trucks: 3"},
    {"ats-2018-v2/game.sii", 254780, 798433, 1, 0, 36, nullptr},
};

TEST(RealSaves, BinaryStreamIsReadToItsExactEnd) {
  for (const SaveFixture& save : saves) {
    const Bytes file = read_fixture(save.file);
    ASSERT_FALSE(file.empty()) << save.file;
    // The inner payload is binary (form 4), and decoding it directly must give the same text as
    // the encrypted path.
    const Bytes payload = decrypt_payload(file);
    EXPECT_EQ(payload.size(), save.payload_size);
    EXPECT_EQ(GetMemoryFormat(payload.data(), static_cast<std::uint32_t>(payload.size())), 4);

    const DecodeResult whole = decode_with(DecryptAndDecodeMemory, file);
    ASSERT_EQ(whole.status, 0) << save.file;
    EXPECT_EQ(whole.text.size(), save.text_size) << save.file;
    const DecodeResult plain = decode_with(DecodeMemory, payload);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.text, whole.text);

    // One byte added or removed must fail, so the decoder stops exactly at the end marker, neither
    // earlier nor later.
    Bytes longer = payload;
    longer.push_back(0);
    EXPECT_NE(decode_with(DecodeMemory, longer).status, 0) << "a byte after the end marker";
    const Bytes shorter(payload.begin(), payload.end() - 1);
    EXPECT_NE(decode_with(DecodeMemory, shorter).status, 0) << "the end marker cut";
  }
}

TEST(RealSaves, TextHasOnlyTheAllowedLinesAndTheExpectedUnits) {
  // A unit header is "class : id {". A value line starts with one space, then a name with an
  // optional [index], then ": " and a value.
  const std::regex unit_header(R"([a-z0-9_]+ : [A-Za-z0-9_.]+ \{)");
  const std::regex value_line(R"( [A-Za-z0-9_]+(\[[0-9]+\])?: .+)");
  for (const SaveFixture& save : saves) {
    const DecodeResult result = decode_with(DecryptAndDecodeMemory, read_fixture(save.file));
    ASSERT_EQ(result.status, 0) << save.file;
    ASSERT_TRUE(result.text.starts_with("SiiNunit\n{\n"));
    ASSERT_TRUE(result.text.ends_with("\n}\n"));

    std::map<std::string, int> units_by_class;
    std::string current_class;
    bool player_lists_trucks = false;
    std::istringstream lines(result.text);
    std::string line;
    int line_number = 0;
    while (std::getline(lines, line)) {
      ++line_number;
      if (line == "SiiNunit" || line == "{" || line.empty()) continue;
      // A closing brace ends the unit, so a value line after it fails the assertion below because
      // current_class is empty.
      if (line == "}") {
        current_class.clear();
        continue;
      }
      if (std::regex_match(line, unit_header)) {
        // The class is the text before the first space of the header.
        current_class = line.substr(0, line.find(' '));
        ++units_by_class[current_class];
        continue;
      }
      ASSERT_TRUE(!current_class.empty() && std::regex_match(line, value_line))
          << save.file << " line " << line_number << ": " << line;
      if (current_class == "player" && save.player_trucks_line && line == save.player_trucks_line) {
        player_lists_trucks = true;
      }
    }
    int accessories = 0;
    for (const auto& [name, count] : units_by_class) {
      // Accessories come in several classes, so they are counted together by suffix.
      if (name.ends_with("_accessory")) accessories += count;
    }
    EXPECT_EQ(units_by_class["vehicle"], save.vehicles) << save.file;
    EXPECT_EQ(units_by_class["trailer"], save.trailers) << save.file;
    EXPECT_EQ(accessories, save.accessories) << save.file;
    // operator[] yields 0 for a class never seen, so this asserts that no player_vehicles unit
    // appears.
    EXPECT_EQ(units_by_class["player_vehicles"], 0) << save.file;
    if (save.player_trucks_line) {
      EXPECT_TRUE(player_lists_trucks) << save.file;
    }
  }
}

}  // namespace
}  // namespace sii_test
