/*
 * Checks scan_player_vehicles, which picks the player's truck id and attached trailer ids out of
 * save text. Fixed cases run both as written and with CR LF line ends. Random texts then check
 * that scanning a UnitIndex built with player_vehicles_prefixes gives the same result as scanning
 * the plain text. The cases fix the rules: the first non-null player_vehicles vehicle wins,
 * trailers count only in blocks marked attached, economy is read only when no player_vehicles
 * truck was found, and headers count only at a line start after white space.
 */
#include "detector/player_vehicles.hpp"

#include <gtest/gtest.h>

#include <random>

namespace qh {

namespace {

// One scan input: a trace label, the save text and the PlayerVehicles it must give, written below
// as the trailer list followed by the optional truck id.
struct Case {
  std::string name;
  std::string text;
  PlayerVehicles expected;
};

TEST(PlayerVehicles, ScanCases) {
  // In the economy case, block a adds tr.a and the first economy block adds tr.b and its last
  // vehicle e.2. The repeated tr.a and tr.b are not listed twice, and economy block f is never
  // read. In the trailer case, block c keeps only its later trailer, tr.two, and block d's tr.yes
  // is already listed.
  const std::vector<Case> cases = {
      {"first player_vehicles truck wins, null skipped",
       "player_vehicles : pv.1 {\n vehicle: null\n}\nplayer_vehicles : pv.2 {\n vehicle: "
       "t.first\n}\nplayer_vehicles : pv.3 {\n vehicle: t.second\n}\n",
       {{}, "t.first"}},
      {"trailer needs the attached flag, before or after",
       "player_vehicles : a {\n vehicle: t\n trailer: tr.no\n stored_trailer_attached: false\n}\n"
       "player_vehicles : b {\n stored_trailer_attached: true\n trailer: tr.yes\n}\n"
       "player_vehicles : c {\n trailer: tr.one\n trailer: tr.two\n stored_trailer_attached: "
       "true\n}\n"
       "player_vehicles : d {\n trailer: tr.yes\n stored_trailer_attached: true\n}\n",
       {{"tr.yes", "tr.two"}, "t"}},
      {"value ends at a second colon, lines with braces are not read",
       "player_vehicles : a {\n vehicle: {x}\n vehicle: t:1\n}\n",
       {{}, "t"}},
      {"economy read when no player_vehicles truck; last truck wins; scan ends at }",
       "player_vehicles : a {\n trailer: tr.a\n stored_trailer_attached: true\n}\n"
       "economy : _nameless.e {\n vehicle: e.1\n assigned_trailer: tr.b\n vehicle: null\n "
       "vehicle: e.2\n assigned_trailer: tr.a\n assigned_trailer: tr.b\n}\n"
       "economy : _nameless.f {\n vehicle: e.3\n}\n",
       {{"tr.a", "tr.b"}, "e.2"}},
      {"economy header without a brace opens nothing",
       "economy :\n vehicle: e.1\n}\n",
       {{}, std::nullopt}},
      {"economy not read when player_vehicles names a truck",
       "economy : e {\n vehicle: e.1\n assigned_trailer: tr.e\n}\nplayer_vehicles : a {\n "
       "vehicle: t\n}\n",
       {{}, "t"}},
      {"headers count after leading white space only",
       "note: player_vehicles : fake {\n vehicle: t.fake\n}\n\u00a0\tplayer_vehicles : pv {\n "
       "vehicle: t.real\n}\n",
       {{}, "t.real"}},
      {"economy header found after a mention inside a line",
       "x economy : {\n vehicle: e.fake\n}\n  economy : e {\n vehicle: e.real\n}\n",
       {{}, "e.real"}},
      {"neither unit", "company : c {\n vehicle: x\n}\n", {{}, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scan_player_vehicles(c.text), c.expected);
    // Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". Both forms must
    // scan alike, so a trailing "\r" never ends up in a value.
    std::string crlf;
    for (const char ch : c.text) {
      if (ch == '\n') crlf += '\r';
      crlf += ch;
    }
    EXPECT_EQ(scan_player_vehicles(crlf), c.expected);
  }
}

TEST(PlayerVehicles, MarkedHeadersGiveTheScanOfTheText) {
  // Random lines around the two headers, which stand indented, inside other lines, glued to
  // other text and at the very end; the index's marks must lead to the same scan.
  const std::vector<std::string> pieces = {
      "player_vehicles : pv {",
      "economy : e {",
      "economy :",
      "player_vehicles :",
      " vehicle: t.1",
      " vehicle: t.2",
      " trailer: tr.1",
      " stored_trailer_attached: true",
      " assigned_trailer: tr.2",
      "}",
      "x player_vehicles : f {",
      "\u00a0economy : u {",
      "  player_vehicles : i {",
      "player_vehicles :: d {",
      "company : c {",
      "",
  };
  // Ends include CR LF, a bare space and nothing at all, so pieces can run together and headers
  // land mid-line or at the very end. "\n" is listed twice to make it the likeliest end.
  const std::vector<std::string> ends = {"\n", "\n", "\r\n", " ", ""};
  // A fixed seed makes every run draw the same 500 texts, so a failure repeats.
  std::mt19937 random(11);
  // Draws a uniform index into the vector; the vector must not be empty, or size() - 1 would wrap.
  const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  int with_truck = 0;
  for (int round = 0; round < 500; ++round) {
    std::string text;
    // Zero to thirty lines, so some texts are empty.
    for (int line = std::uniform_int_distribution<int>(0, 30)(random); line > 0; --line) {
      text += pick(pieces) + pick(ends);
    }
    SCOPED_TRACE(text);
    // The index holds the header marks for this text, and the scan that takes the index must agree
    // with the scan of the raw text.
    const UnitIndex index(text, player_vehicles_prefixes);
    const PlayerVehicles scanned = scan_player_vehicles(text);
    EXPECT_EQ(scan_player_vehicles(index), scanned);
    with_truck += scanned.truck_id.has_value();
  }
  // Requiring over 100 rounds with a truck keeps the equality check from passing only because both
  // scans find nothing.
  EXPECT_GT(with_truck, 100);
}

}  // namespace

}  // namespace qh
